// The items the value checks' and the validation walk's tests judge on their
// compiled descriptions: the duplex switch and the duplex type, colour
// matching, media types with a not-offered value, and a signed brightness
// range. Each test adds its own rules and items after these.
#pragma once

namespace kvdltest {

inline constexpr const char* kCheckItemsText =
    "*OpenUI *KPD_FuncSelectDuplex: Boolean\n"
    "*DefaultKPD_FuncSelectDuplex: False\n"
    "*KPD_FuncSelectDuplex True: \"a\"\n"
    "*KPD_FuncSelectDuplex False: \"b\"\n"
    "*CloseUI\n"
    "*OpenUI *KPD_DuplexType: PickOne\n"
    "*DefaultKPD_DuplexType: KDMDUPLEXTYPE_3\n"
    "*KPD_DuplexType KDMDUPLEXTYPE_1: \"l\"\n"
    "*KPD_DuplexType KDMDUPLEXTYPE_2: \"s\"\n"
    "*KPD_DuplexType KDMDUPLEXTYPE_3: \"t\"\n"
    "*CloseUI\n"
    "*OpenUI *KPD_ColorMatchingMode: PickOne\n"
    "*DefaultKPD_ColorMatchingMode: KDMCOLORMATCHINGMODE_0\n"
    "*KPD_ColorMatchingMode KDMCOLORMATCHINGMODE_0: \"\"\n"
    "*KPD_ColorMatchingMode KDMCOLORMATCHINGMODE_1: \"\"\n"
    "*CloseUI\n"
    "*OpenUI *KPD_kdmMediaType: PickOne\n"
    "*DefaultKPD_kdmMediaType: KDMKDMMEDIATYPE_1\n"
    "*KPD_kdmMediaType KDMKDMMEDIATYPE_1: \"\"\n"
    "*KPD_kdmMediaType KDMKDMMEDIATYPE_2: \"\"\n"
    "*KPD_kdmMediaType KDMKDMMEDIATYPE_257: \"\"\n"
    "*CloseUI\n"
    "*OpenUI *KPD_Brightness: Numeric\n"
    "*NumericValue: \"0 0 -50 50\"\n"
    "*CloseUI\n";

}  // namespace kvdltest
