// A stretch of registry reads that looks at each hive's file once, under
// the rules of every read scope (platform/sync/read_scope.h): a hive
// without a file counts as looked at too, and any change of any hive this
// process makes or learns of makes the next read look again.
#pragma once
#include <cstdint>

namespace plat {

// The version of the machine hive's tree a read by this thread would answer
// from now without reading the hive's file (its read scope's look, the
// stretch's notices or the file's stamp vouch for it, as for a read); 0
// when a read would read the file first. Every tree read anew or changed
// takes a version no tree of the process had before, so two equal answers
// other than 0 mean every machine-hive read between them answered from one
// unchanged tree.
std::uint64_t RegistryMachineTreeVersion();

class RegistryReadScope {
 public:
  RegistryReadScope();
  ~RegistryReadScope();
  RegistryReadScope(const RegistryReadScope&) = delete;
  RegistryReadScope& operator=(const RegistryReadScope&) = delete;
};

}  // namespace plat
