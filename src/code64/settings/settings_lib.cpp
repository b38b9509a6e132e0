// Anchor of the settings library; its parts live in context/, model/ and
// jobsettings/.
namespace kvdl_settings_anchor {
int Anchor() { return 0; }
}  // namespace kvdl_settings_anchor
