// Decodes a stream into its listing and its problems.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "job_stream.h"
#include "listing.h"
#include "stream_builder.h"

namespace kvdltest {

// Runs the decoder over an in-memory stream and keeps the listing, the problem texts and the
// summary together, so a test can compare the whole output or search it for one message.
struct Decoded {
  std::string listing;
  std::vector<std::string> problems;
  kvdldump::DecodeSummary summary;
  bool Has(std::string_view text) const {
    for (const std::string& p : problems)
      if (p.find(text) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string s;
    for (const std::string& p : problems) s += p + "\n";
    return s;
  }
};

class CollectingListing : public kvdldump::ListingSink {
 public:
  CollectingListing(std::ostream& out, std::vector<std::string>* problems) : ListingSink(out), problems_(problems) {}
  void OnIssue(const kvdldump::Issue& issue) override {
    // The base class still gets the issue; the vector only gains a second copy of its text, in
    // reporting order.
    ListingSink::OnIssue(issue);
    problems_->push_back(issue.text);
  }

 private:
  std::vector<std::string>* problems_;
};

inline Decoded Decode(const Bytes& stream, kvdldump::DecodeOptions options = {}) {
  Decoded d;
  std::ostringstream out;
  {
    // The sink keeps a pointer to d.problems, so d has to outlive it, which the inner scope
    // ensures.
    CollectingListing sink(out, &d.problems);
    d.summary = kvdldump::DecodeJobStream(stream.data(), stream.size(), options, sink);
    sink.Summary(d.summary);
  }
  d.listing = out.str();
  return d;
}

}  // namespace kvdltest
