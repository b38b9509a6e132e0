// The English language resource DLL holds only resources; this symbol gives
// the shared object something to link.
extern "C" __attribute__((visibility("default"))) int QxResourceDllVersion() { return 1; }
