// A rasapi32.dll that loads but has none of the RAS functions, as on a
// Windows 95 whose RAS lives in rnaph.dll.
extern "C" __declspec(dllexport) const char* RasTestLibrary() { return "rasapi32-bare"; }
