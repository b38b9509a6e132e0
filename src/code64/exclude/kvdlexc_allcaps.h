// The all-capabilities record of kvdlexc.dll (KVDLDrvGetCaps with
// kKvdlCapsCollectAll): every capability answer of a handle in one block of
// 1144 bytes, little-endian, laid out byte for byte as applications read it.
// A result slot holds a capability's signed answer; a list slot its element
// count and a pointer to the elements (values: unsigned 32-bit; names: ANSI
// slots of the width named, each ending in a NUL inside it; pairs: two
// signed 32-bit numbers); a record slot the record the capability wrote. A
// slot whose capability was not asked stays zero. The record and its arrays
// are given back with kKvdlCapsFreeAll.
#pragma once
#include <cstddef>
#include <cstdint>

// Fixes a binary layout shared by kvdlexc.dll and its callers: two request ids for the
// capabilityId argument of KVDLDrvGetCaps, the struct whose slots the answers land in, and
// compile-time checks that hold each slot to its byte offset. A caller collects first, reads
// scalars straight from the block and follows the pointers for lists, and gives the block back
// last. Nothing here runs, so a wrong edit shows up as a failed build instead of shifted answers.
// The offsets assume 8-byte pointers, so the header compiles only for 64-bit targets.
inline constexpr std::uint32_t kKvdlCapsCollectAll = 0x80000001u;
// Both request ids have the top bit set, which keeps them clear of the capability numbers in the
// slot names (up to 282). They do not fit a signed 32-bit integer, so keep them unsigned when
// storing or comparing them. Copy out whatever is still needed before this request: the list slots
// are pointers, and a plain copy of the struct does not copy the arrays behind them.
inline constexpr std::uint32_t kKvdlCapsFreeAll = 0x80000002u;

// Member order is the layout, so a new, removed or moved member shifts what follows it. Pointers
// need 8-byte alignment: a list count at a multiple of 8 is followed by a 4-byte Reserved member,
// while a count 4 bytes past such a multiple has its pointer right behind it. Zero is also what a
// slot holds when its capability was not asked, so a zero alone does not tell the two cases apart.
struct AllCapsRecord {
  // Unlike the lists, this pointer has no count beside it, and the record does not say which of
  // the two lengths applies. The reader must know the length before testing high ids: with the bit
  // order of KvdlBitmapByte, id 256 is in byte 31, but id 257 is in byte 32, just past a 32-byte
  // bitmap.
  std::uint8_t* supportedStatus;  // capability 0: the supported-status bitmap (32 or 64 bytes)
  std::int32_t cap1;
  // Counts are signed. Compare them with a signed index, since a negative number turned into an
  // unsigned one would become a huge loop limit. This count sits at offset 12, so its pointer fits
  // at 16 without filler; a Reserved member here would push cap2 to 24.
  std::int32_t cap2Count;
  std::uint32_t* cap2;  // values
  std::int32_t cap3Count;
  // Fills offsets 28 to 31, so that the pointer starts at 32. The compiler would leave the same
  // gap by itself; the member makes it visible. The other Reserved members do the same work.
  std::uint32_t cap3Reserved;
  // One block of fixed-width slots, not an array of pointers: name i starts at cap3 + 24 * i, so
  // name 2 is at byte 48. The width differs between lists, and the char* type does not carry it,
  // so take it from the comment of the list being read.
  char* cap3;  // 24-byte names
  std::int32_t cap4Count;
  std::uint32_t cap4Reserved;
  std::uint32_t* cap4;  // values
  std::int32_t cap5Count;
  std::uint32_t cap5Reserved;
  char* cap5;  // 64-byte names
  std::int32_t cap6Count;
  std::uint32_t cap6Reserved;
  std::uint32_t* cap6;  // values
  std::int32_t cap7Count;
  std::uint32_t cap7Reserved;
  char* cap7;  // 64-byte names
  std::int32_t cap8;
  std::int32_t cap9;
  std::int32_t cap10Count;
  std::uint32_t cap10Reserved;
  std::uint32_t* cap10;  // values
  std::int32_t cap11Count;
  std::uint32_t cap11Reserved;
  char* cap11;  // 64-byte names
  std::int32_t cap12Count;
  std::uint32_t cap12Reserved;
  // The count is in pairs, not in integers: pair i is cap12[2 * i] and cap12[2 * i + 1]. A count
  // of 3 therefore means 6 integers, or 24 bytes.
  std::int32_t* cap12;  // {width, length} pairs
  // Two 16-bit numbers share the 4 bytes of an ordinary result slot. Read them by index: taken as
  // one little-endian 32-bit integer, {2, 3} would come out as 3 * 65536 + 2 = 196610.
  std::uint16_t cap13[2];
  std::uint16_t cap14[2];
  std::int32_t cap15Count;
  std::uint32_t cap15Reserved;
  std::uint32_t* cap15;  // values
  std::int32_t cap16Count;
  std::uint32_t cap16Reserved;
  char* cap16;  // 64-byte names
  std::int32_t cap17;
  // No filler is needed, because cap17 takes offsets 200 to 203 and leaves this count at 204. An
  // odd number of 4-byte slots between two lists has this effect, an even number brings the filler
  // back.
  std::int32_t cap18Count;
  std::uint32_t* cap18;  // values
  std::int32_t cap19;
  // Again two 16-bit halves in 4 bytes, as is cap21, so the slots from cap22 on keep their 4-byte
  // steps.
  std::uint16_t cap20[2];
  std::uint16_t cap21[2];
  std::int32_t cap22;
  std::int32_t cap23;
  std::int32_t cap24;
  std::int32_t cap25;
  std::int32_t cap26;
  std::int32_t cap27;
  std::int32_t cap28;
  std::int32_t cap29;
  std::int32_t cap30Count;
  std::uint32_t* cap30;  // values
  std::int32_t cap31;
  std::int32_t cap32Count;
  std::uint32_t* cap32;  // values
  std::int32_t cap33Count;
  std::uint32_t cap33Reserved;
  char* cap33;  // 64-byte names
  std::int32_t cap34;
  std::int32_t cap35;
  std::int32_t cap36;
  std::int32_t cap37;
  std::int32_t cap38;
  std::int32_t cap39Count;
  std::uint32_t* cap39;  // values
  std::int32_t cap40Count;
  std::uint32_t cap40Reserved;
  std::uint32_t* cap40;  // values
  std::int32_t cap41Count;
  std::uint32_t cap41Reserved;
  std::uint32_t* cap41;  // values
  std::int32_t cap42;
  std::int32_t cap43;
  std::int32_t cap44;
  std::int32_t cap45Count;
  std::uint32_t* cap45;  // values
  std::int32_t cap46;
  std::int32_t cap47Count;
  std::uint32_t* cap47;  // values
  std::int32_t cap48;
  std::int32_t cap49;
  std::int32_t cap50;
  std::int32_t cap51;
  std::int32_t cap52;
  std::int32_t cap53;
  std::int32_t cap54Count;
  std::uint32_t cap54Reserved;
  std::uint32_t* cap54;  // values
  std::int32_t cap55;
  std::int32_t cap56Count;
  std::uint32_t* cap56;  // values
  std::int32_t cap57;
  // From here the slots leave numerical order: 66 and 67 come before 60, and numbers from 257 up
  // are mixed in. Numbers 58, 59 and 68 have no slot at all. A slot's place can therefore not be
  // computed from its capability number; go by member name.
  std::int32_t cap66Count;
  std::uint32_t* cap66;  // values
  std::int32_t cap67Count;
  std::uint32_t cap67Reserved;
  std::uint32_t* cap67;  // values
  std::int32_t cap60;
  std::int32_t cap257;
  std::int32_t cap61Count;
  std::uint32_t cap61Reserved;
  std::uint32_t* cap61;  // values
  std::int32_t cap62;
  // The twelve single results from cap62 to cap265 interleave two number ranges. They are all of
  // the same type, so sorting them would still compile without the offset checks below, yet swap
  // the answers.
  std::int32_t cap258;
  std::int32_t cap259;
  std::int32_t cap63;
  std::int32_t cap260;
  std::int32_t cap261;
  std::int32_t cap64;
  std::int32_t cap262;
  std::int32_t cap263;
  std::int32_t cap65;
  std::int32_t cap264;
  std::int32_t cap265;
  std::int32_t cap266Count;
  std::uint32_t cap266Reserved;
  std::uint32_t* cap266;  // values
  std::int32_t cap267Count;
  std::uint32_t cap267Reserved;
  char* cap267;  // 64-byte names
  std::int32_t cap268Count;
  std::uint32_t cap268Reserved;
  std::uint32_t* cap268;  // values
  std::int32_t cap269Count;
  std::uint32_t cap269Reserved;
  char* cap269;  // 64-byte names
  std::int32_t cap270;
  std::int32_t cap271Count;
  std::uint32_t* cap271;  // values
  std::int32_t cap272Count;
  std::uint32_t cap272Reserved;
  char* cap272;  // 64-byte names
  // Number 69 comes only here, after 272, and 70 follows after 275.
  std::int32_t cap69;
  std::int32_t cap273;
  std::int32_t cap274;
  std::int32_t cap275Count;
  std::uint32_t* cap275;  // values
  std::int32_t cap70;
  std::int32_t cap71;
  std::int32_t cap72;
  std::int32_t cap73;
  std::int32_t cap74;
  std::int32_t cap75Count;
  std::uint32_t* cap75;  // values
  std::int32_t cap76;
  std::int32_t cap77Count;
  std::uint32_t* cap77;  // values
  std::int32_t cap78;
  std::int32_t cap79;
  std::int32_t cap80;
  std::int32_t cap81;
  std::int32_t cap82;
  std::int32_t cap83;
  std::int32_t cap276;
  std::int32_t cap277Count;
  std::uint32_t* cap277;  // values
  std::int32_t cap278Count;
  std::uint32_t cap278Reserved;
  std::uint32_t* cap278;  // values
  std::int32_t cap279Count;
  std::uint32_t cap279Reserved;
  char* cap279;  // 64-byte names
  std::int32_t cap280;
  std::int32_t cap281Count;
  std::uint32_t* cap281;  // values
  std::int32_t cap282Count;
  std::uint32_t cap282Reserved;
  char* cap282;  // 64-byte names
  std::int32_t cap85Count;
  std::uint32_t cap85Reserved;
  std::uint32_t* cap85;  // values
  std::int32_t cap86Count;
  std::uint32_t cap86Reserved;
  char* cap86;  // 64-byte names
  // Stands after 85 and 86, not before them. Moving it into numerical order would shift both
  // lists.
  std::int32_t cap84;
  std::int32_t cap87;
  std::int32_t cap88;
  std::int32_t cap89;
  std::int32_t cap90;
  std::int32_t cap91;
  std::int32_t cap92Count;
  std::uint32_t cap92Reserved;
  std::uint32_t* cap92;  // values
  std::int32_t cap93Count;
  std::uint32_t cap93Reserved;
  std::uint32_t* cap93;  // values
  std::int32_t cap94;
  std::int32_t cap95;
  std::int32_t cap96;
  std::int32_t cap97;
  std::int32_t cap98;
  std::int32_t cap99;
  std::int32_t cap100;
  std::int32_t cap101;
  std::int32_t cap102;
  std::int32_t cap103Count;
  std::uint32_t* cap103;  // values
  std::int32_t cap104Count;
  std::uint32_t cap104Reserved;
  std::uint32_t* cap104;  // values
  std::int32_t cap105Count;
  std::uint32_t cap105Reserved;
  std::uint32_t* cap105;  // values
  std::int32_t cap106Count;
  std::uint32_t cap106Reserved;
  std::uint32_t* cap106;  // values
  std::int32_t cap107Count;
  std::uint32_t cap107Reserved;
  std::uint32_t* cap107;  // values
  std::int32_t cap108;
  std::int32_t cap109Count;
  std::uint32_t* cap109;  // values
  std::int32_t cap110;
  std::int32_t cap111;
  std::int32_t cap112;
  std::int32_t cap113;
  std::int32_t cap114;
  std::int32_t cap115;
  std::int32_t cap116;
  std::int32_t cap117;
  std::int32_t cap118;
  std::int32_t cap119;
  std::int32_t cap120;
  std::int32_t cap121;
  std::int32_t cap122;
  std::int32_t cap123;
  // Two full 32-bit numbers, so this slot takes 8 bytes where the 16-bit pairs such as cap13 take
  // 4. The same holds for cap125.
  std::int32_t cap124[2];
  std::int32_t cap125[2];
  std::int32_t cap126;
  std::int32_t cap127Count;
  // The widest name slots of the record: name i starts at cap127 + 260 * i. Stepping by the 64
  // bytes of most other name lists would land inside the first name.
  char* cap127;  // 260-byte names
};
// The last pointer starts at 1136 and takes 8 bytes, which gives 1144, a multiple of 8, so there
// is no padding at the end. The size alone does not protect the order: swapping cap8 and cap9
// would leave it unchanged, which is why the offsets are checked one by one.
static_assert(sizeof(AllCapsRecord) == 1144);
// Every slot at its place.
static_assert(offsetof(AllCapsRecord, supportedStatus) == 0);
// These checks see positions, not types. Turning a values pointer into a names pointer, or a
// signed result into an unsigned one, keeps all offsets and passes, so check such an edit by hand.
static_assert(offsetof(AllCapsRecord, cap1) == 8);
static_assert(offsetof(AllCapsRecord, cap2Count) == 12 && offsetof(AllCapsRecord, cap2) == 16);
// A list with filler spans 16 bytes, here 24 to 39; one without, such as cap2, spans 12. The
// filler has no check of its own, but the distance of 8 between count and pointer implies it.
static_assert(offsetof(AllCapsRecord, cap3Count) == 24 && offsetof(AllCapsRecord, cap3) == 32);
static_assert(offsetof(AllCapsRecord, cap4Count) == 40 && offsetof(AllCapsRecord, cap4) == 48);
static_assert(offsetof(AllCapsRecord, cap5Count) == 56 && offsetof(AllCapsRecord, cap5) == 64);
static_assert(offsetof(AllCapsRecord, cap6Count) == 72 && offsetof(AllCapsRecord, cap6) == 80);
static_assert(offsetof(AllCapsRecord, cap7Count) == 88 && offsetof(AllCapsRecord, cap7) == 96);
static_assert(offsetof(AllCapsRecord, cap8) == 104);
static_assert(offsetof(AllCapsRecord, cap9) == 108);
static_assert(offsetof(AllCapsRecord, cap10Count) == 112 && offsetof(AllCapsRecord, cap10) == 120);
static_assert(offsetof(AllCapsRecord, cap11Count) == 128 && offsetof(AllCapsRecord, cap11) == 136);
static_assert(offsetof(AllCapsRecord, cap12Count) == 144 && offsetof(AllCapsRecord, cap12) == 152);
static_assert(offsetof(AllCapsRecord, cap13) == 160);
static_assert(offsetof(AllCapsRecord, cap14) == 164);
static_assert(offsetof(AllCapsRecord, cap15Count) == 168 && offsetof(AllCapsRecord, cap15) == 176);
static_assert(offsetof(AllCapsRecord, cap16Count) == 184 && offsetof(AllCapsRecord, cap16) == 192);
static_assert(offsetof(AllCapsRecord, cap17) == 200);
static_assert(offsetof(AllCapsRecord, cap18Count) == 204 && offsetof(AllCapsRecord, cap18) == 208);
static_assert(offsetof(AllCapsRecord, cap19) == 216);
static_assert(offsetof(AllCapsRecord, cap20) == 220);
static_assert(offsetof(AllCapsRecord, cap21) == 224);
static_assert(offsetof(AllCapsRecord, cap22) == 228);
static_assert(offsetof(AllCapsRecord, cap23) == 232);
static_assert(offsetof(AllCapsRecord, cap24) == 236);
static_assert(offsetof(AllCapsRecord, cap25) == 240);
static_assert(offsetof(AllCapsRecord, cap26) == 244);
static_assert(offsetof(AllCapsRecord, cap27) == 248);
static_assert(offsetof(AllCapsRecord, cap28) == 252);
static_assert(offsetof(AllCapsRecord, cap29) == 256);
static_assert(offsetof(AllCapsRecord, cap30Count) == 260 && offsetof(AllCapsRecord, cap30) == 264);
static_assert(offsetof(AllCapsRecord, cap31) == 272);
static_assert(offsetof(AllCapsRecord, cap32Count) == 276 && offsetof(AllCapsRecord, cap32) == 280);
static_assert(offsetof(AllCapsRecord, cap33Count) == 288 && offsetof(AllCapsRecord, cap33) == 296);
static_assert(offsetof(AllCapsRecord, cap34) == 304);
static_assert(offsetof(AllCapsRecord, cap35) == 308);
static_assert(offsetof(AllCapsRecord, cap36) == 312);
static_assert(offsetof(AllCapsRecord, cap37) == 316);
static_assert(offsetof(AllCapsRecord, cap38) == 320);
static_assert(offsetof(AllCapsRecord, cap39Count) == 324 && offsetof(AllCapsRecord, cap39) == 328);
static_assert(offsetof(AllCapsRecord, cap40Count) == 336 && offsetof(AllCapsRecord, cap40) == 344);
static_assert(offsetof(AllCapsRecord, cap41Count) == 352 && offsetof(AllCapsRecord, cap41) == 360);
static_assert(offsetof(AllCapsRecord, cap42) == 368);
static_assert(offsetof(AllCapsRecord, cap43) == 372);
static_assert(offsetof(AllCapsRecord, cap44) == 376);
static_assert(offsetof(AllCapsRecord, cap45Count) == 380 && offsetof(AllCapsRecord, cap45) == 384);
static_assert(offsetof(AllCapsRecord, cap46) == 392);
static_assert(offsetof(AllCapsRecord, cap47Count) == 396 && offsetof(AllCapsRecord, cap47) == 400);
static_assert(offsetof(AllCapsRecord, cap48) == 408);
static_assert(offsetof(AllCapsRecord, cap49) == 412);
static_assert(offsetof(AllCapsRecord, cap50) == 416);
static_assert(offsetof(AllCapsRecord, cap51) == 420);
static_assert(offsetof(AllCapsRecord, cap52) == 424);
static_assert(offsetof(AllCapsRecord, cap53) == 428);
static_assert(offsetof(AllCapsRecord, cap54Count) == 432 && offsetof(AllCapsRecord, cap54) == 440);
static_assert(offsetof(AllCapsRecord, cap55) == 448);
static_assert(offsetof(AllCapsRecord, cap56Count) == 452 && offsetof(AllCapsRecord, cap56) == 456);
static_assert(offsetof(AllCapsRecord, cap57) == 464);
// The checks follow the member order, not the capability numbers, so each offset can be worked out
// from the line before: cap57 at 464 plus 4 gives 468. Insert a check at the same place as its
// member.
static_assert(offsetof(AllCapsRecord, cap66Count) == 468 && offsetof(AllCapsRecord, cap66) == 472);
static_assert(offsetof(AllCapsRecord, cap67Count) == 480 && offsetof(AllCapsRecord, cap67) == 488);
static_assert(offsetof(AllCapsRecord, cap60) == 496);
static_assert(offsetof(AllCapsRecord, cap257) == 500);
static_assert(offsetof(AllCapsRecord, cap61Count) == 504 && offsetof(AllCapsRecord, cap61) == 512);
static_assert(offsetof(AllCapsRecord, cap62) == 520);
static_assert(offsetof(AllCapsRecord, cap258) == 524);
static_assert(offsetof(AllCapsRecord, cap259) == 528);
static_assert(offsetof(AllCapsRecord, cap63) == 532);
static_assert(offsetof(AllCapsRecord, cap260) == 536);
static_assert(offsetof(AllCapsRecord, cap261) == 540);
static_assert(offsetof(AllCapsRecord, cap64) == 544);
static_assert(offsetof(AllCapsRecord, cap262) == 548);
static_assert(offsetof(AllCapsRecord, cap263) == 552);
static_assert(offsetof(AllCapsRecord, cap65) == 556);
static_assert(offsetof(AllCapsRecord, cap264) == 560);
static_assert(offsetof(AllCapsRecord, cap265) == 564);
static_assert(offsetof(AllCapsRecord, cap266Count) == 568 && offsetof(AllCapsRecord, cap266) == 576);
static_assert(offsetof(AllCapsRecord, cap267Count) == 584 && offsetof(AllCapsRecord, cap267) == 592);
static_assert(offsetof(AllCapsRecord, cap268Count) == 600 && offsetof(AllCapsRecord, cap268) == 608);
static_assert(offsetof(AllCapsRecord, cap269Count) == 616 && offsetof(AllCapsRecord, cap269) == 624);
static_assert(offsetof(AllCapsRecord, cap270) == 632);
static_assert(offsetof(AllCapsRecord, cap271Count) == 636 && offsetof(AllCapsRecord, cap271) == 640);
static_assert(offsetof(AllCapsRecord, cap272Count) == 648 && offsetof(AllCapsRecord, cap272) == 656);
static_assert(offsetof(AllCapsRecord, cap69) == 664);
static_assert(offsetof(AllCapsRecord, cap273) == 668);
static_assert(offsetof(AllCapsRecord, cap274) == 672);
static_assert(offsetof(AllCapsRecord, cap275Count) == 676 && offsetof(AllCapsRecord, cap275) == 680);
static_assert(offsetof(AllCapsRecord, cap70) == 688);
static_assert(offsetof(AllCapsRecord, cap71) == 692);
static_assert(offsetof(AllCapsRecord, cap72) == 696);
static_assert(offsetof(AllCapsRecord, cap73) == 700);
static_assert(offsetof(AllCapsRecord, cap74) == 704);
static_assert(offsetof(AllCapsRecord, cap75Count) == 708 && offsetof(AllCapsRecord, cap75) == 712);
static_assert(offsetof(AllCapsRecord, cap76) == 720);
static_assert(offsetof(AllCapsRecord, cap77Count) == 724 && offsetof(AllCapsRecord, cap77) == 728);
static_assert(offsetof(AllCapsRecord, cap78) == 736);
static_assert(offsetof(AllCapsRecord, cap79) == 740);
static_assert(offsetof(AllCapsRecord, cap80) == 744);
static_assert(offsetof(AllCapsRecord, cap81) == 748);
static_assert(offsetof(AllCapsRecord, cap82) == 752);
static_assert(offsetof(AllCapsRecord, cap83) == 756);
static_assert(offsetof(AllCapsRecord, cap276) == 760);
static_assert(offsetof(AllCapsRecord, cap277Count) == 764 && offsetof(AllCapsRecord, cap277) == 768);
static_assert(offsetof(AllCapsRecord, cap278Count) == 776 && offsetof(AllCapsRecord, cap278) == 784);
static_assert(offsetof(AllCapsRecord, cap279Count) == 792 && offsetof(AllCapsRecord, cap279) == 800);
static_assert(offsetof(AllCapsRecord, cap280) == 808);
static_assert(offsetof(AllCapsRecord, cap281Count) == 812 && offsetof(AllCapsRecord, cap281) == 816);
static_assert(offsetof(AllCapsRecord, cap282Count) == 824 && offsetof(AllCapsRecord, cap282) == 832);
static_assert(offsetof(AllCapsRecord, cap85Count) == 840 && offsetof(AllCapsRecord, cap85) == 848);
static_assert(offsetof(AllCapsRecord, cap86Count) == 856 && offsetof(AllCapsRecord, cap86) == 864);
static_assert(offsetof(AllCapsRecord, cap84) == 872);
static_assert(offsetof(AllCapsRecord, cap87) == 876);
static_assert(offsetof(AllCapsRecord, cap88) == 880);
static_assert(offsetof(AllCapsRecord, cap89) == 884);
static_assert(offsetof(AllCapsRecord, cap90) == 888);
static_assert(offsetof(AllCapsRecord, cap91) == 892);
static_assert(offsetof(AllCapsRecord, cap92Count) == 896 && offsetof(AllCapsRecord, cap92) == 904);
static_assert(offsetof(AllCapsRecord, cap93Count) == 912 && offsetof(AllCapsRecord, cap93) == 920);
static_assert(offsetof(AllCapsRecord, cap94) == 928);
static_assert(offsetof(AllCapsRecord, cap95) == 932);
static_assert(offsetof(AllCapsRecord, cap96) == 936);
static_assert(offsetof(AllCapsRecord, cap97) == 940);
static_assert(offsetof(AllCapsRecord, cap98) == 944);
static_assert(offsetof(AllCapsRecord, cap99) == 948);
static_assert(offsetof(AllCapsRecord, cap100) == 952);
static_assert(offsetof(AllCapsRecord, cap101) == 956);
static_assert(offsetof(AllCapsRecord, cap102) == 960);
static_assert(offsetof(AllCapsRecord, cap103Count) == 964 && offsetof(AllCapsRecord, cap103) == 968);
static_assert(offsetof(AllCapsRecord, cap104Count) == 976 && offsetof(AllCapsRecord, cap104) == 984);
static_assert(offsetof(AllCapsRecord, cap105Count) == 992 && offsetof(AllCapsRecord, cap105) == 1000);
static_assert(offsetof(AllCapsRecord, cap106Count) == 1008 && offsetof(AllCapsRecord, cap106) == 1016);
static_assert(offsetof(AllCapsRecord, cap107Count) == 1024 && offsetof(AllCapsRecord, cap107) == 1032);
static_assert(offsetof(AllCapsRecord, cap108) == 1040);
static_assert(offsetof(AllCapsRecord, cap109Count) == 1044 && offsetof(AllCapsRecord, cap109) == 1048);
static_assert(offsetof(AllCapsRecord, cap110) == 1056);
static_assert(offsetof(AllCapsRecord, cap111) == 1060);
static_assert(offsetof(AllCapsRecord, cap112) == 1064);
static_assert(offsetof(AllCapsRecord, cap113) == 1068);
static_assert(offsetof(AllCapsRecord, cap114) == 1072);
static_assert(offsetof(AllCapsRecord, cap115) == 1076);
static_assert(offsetof(AllCapsRecord, cap116) == 1080);
static_assert(offsetof(AllCapsRecord, cap117) == 1084);
static_assert(offsetof(AllCapsRecord, cap118) == 1088);
static_assert(offsetof(AllCapsRecord, cap119) == 1092);
static_assert(offsetof(AllCapsRecord, cap120) == 1096);
static_assert(offsetof(AllCapsRecord, cap121) == 1100);
static_assert(offsetof(AllCapsRecord, cap122) == 1104);
static_assert(offsetof(AllCapsRecord, cap123) == 1108);
// The step of 8 from here to cap125, and again to cap126, confirms two 32-bit numbers in each
// slot.
static_assert(offsetof(AllCapsRecord, cap124) == 1112);
static_assert(offsetof(AllCapsRecord, cap125) == 1120);
static_assert(offsetof(AllCapsRecord, cap126) == 1128);
static_assert(offsetof(AllCapsRecord, cap127Count) == 1132 && offsetof(AllCapsRecord, cap127) == 1136);
