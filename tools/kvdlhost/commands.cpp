// The command table: one row per command, in the order help lists them. A
// command's name may be several words ("printer add"); the longest name that
// matches the command line's leading words wins.
#include "host.h"

namespace kvdlhost {

// Handlers, each in the cmd_*.cpp file of its group.
int MachineInit(const Args&);
// Every handler has this one signature because the rows of the table hold them all through the
// same member. The definition has to stand directly in namespace kvdlhost and take the same
// parameter; one put into an unnamed namespace in its own file would leave the table's reference
// unresolved at link time. The arguments begin after the words of the command's name: Summary, for
// one, takes its first plain argument as the printer, so "summary" itself cannot be among them.
// Demo and MachineInit are the two whose rows say kCreates; a handler with a kExisting row counts
// on a machine that is already laid out.
int Demo(const Args&);
int Load(const Args&);
// The printer commands with two-word names have no plain "printer" row beside them, so "printer"
// followed by any other word matches nothing in the table.
int PrinterAdd(const Args&);
int PrinterUpdateDriver(const Args&);
int PrinterList(const Args&);
int PrinterRemove(const Args&);
int PrinterRename(const Args&);
int PrinterShow(const Args&);
// The row's name is the single word "printer-data", so "printer data" does not reach it. The verb
// follows the printer's name on the command line (NAME list, NAME get VALUE), so it cannot be part
// of a row's name, and the handler has to tell the verbs apart from its arguments. The other
// commands that put PRINTER before a verb, such as locks, fonts and lists, share this shape.
int PrinterData(const Args&);
// Bound to plain "forms", which is also the first word of "forms add". A command line of "forms
// add ..." matches both rows, and the two-word name wins, so this handler does not see it; any
// other word after "forms" arrives here as an argument.
int FormsList(const Args&);
// Width and height are in thousandths of a millimetre, the unit the listing uses as well. An A4
// form of 210 by 297 mm is therefore given as 210000 297000.
int FormsAdd(const Args&);
int IniList(const Args&);
int IniGet(const Args&);
// The number of arguments picks the operation, so leaving one out widens it. By its row, FILE
// SECTION KEY VALUE writes one value, FILE SECTION KEY deletes that key, and FILE SECTION deletes
// the whole section. Keep this in mind when changing how the arguments are read.
int IniSet(const Args&);
int RegGet(const Args&);
// VALUE, TYPE and DATA go together in the row: a KEY alone creates the key, and setting a value
// takes all three.
int RegSet(const Args&);
int RegList(const Args&);
// Leaving out VALUE means something else here than for RegGet. There it names the key's default
// value; here it deletes the key itself, which the row limits to keys without subkeys.
int RegDelete(const Args&);
// Works in two passes. The first loads each item's bitmap and grows the picture to the farthest
// edge: an item at x 40 with a bitmap 25 wide needs 65 columns. The second fills the picture with
// white and draws the items in list order, which matters because mask and paint items combine with
// what is already there. A bitmap that cannot be loaded ends the command before a file is written.
// A code that adds no items to the picture of status 0 is only reported; the file is still made.
// The list is disposed of before the DLL that made it is freed.
int StatusPicture(const Args&);
int ModelDump(const Args&);
// EXPR, --item and --apply are alternatives, while --set may be repeated and comes into force
// before them. The context is a fresh one, so an answer depends on the model and the --set values
// and not on a printer's stored settings.
int ModelEval(const Args&);
int ModelCaps(const Args&);
// No clash with "model caps": names are matched from the first word on, and that one begins with
// "model". This command asks about a printer, ModelCaps about a model file.
int Caps(const Args&);
// --set has two forms in the row. NAME=VALUE changes a setting for the job and goes with --script,
// while the bare word list only shows the names that can be set and needs no script. A check that
// demands a script must leave the second form out.
int Print(const Args&);
int Cmm(const Args&);
// Of the eleven attributes, the row's help has 1 to 5 and 8 to 11 imported into a job, so 6 and 7,
// the telephone number and line, can be set and listed here without going into one.
int JobControl(const Args&);
int DeviceSet(const Args&);
int Bidi(const Args&);
int Rcfg(const Args&);
// INDEX counts from 0, so 15 names the sixteenth preset, the last one the row allows. After clear
// the entries' keys are still in the ini file with a count of 0, so it is the count, and not the
// presence of keys, that tells how many presets there are.
int Preset(const Args&);
int Lists(const Args&);
int SettingsFile(const Args&);
// Bound to plain "devmode" and takes a printer name first, but "devmode show" and "devmode
// convert" are rows of their own and win by their length. A printer called "show" can therefore
// not be reached this way: "devmode show current" goes to DevmodeShow, with "current" as its FILE.
// A new two-word devmode command takes one more printer name away in the same manner.
int DevmodeOfPrinter(const Args&);
// Works from a file and takes no printer, unlike the other two devmode commands.
int DevmodeShow(const Args&);
int DevmodeConvert(const Args&);
int Locks(const Args&);
// MASK has one bit for each field. The value in the help, 0x389F, sets bits 0 to 4, 7 and 11 to
// 13, nine fields in all. Clear also stores the emptied values, so it changes the printer's data
// and not just a context in memory.
int JobOwner(const Args&);
int Fonts(const Args&);
int Chapters(const Args&);
// The steps share one handle, so their order counts: a step that merges a DEVMODE or sets a status
// item changes what a later step in the same call reads.
int Api(const Args&);
// As with Api, one handle serves the whole list of steps. The change step consumes the pending
// changes, so asking for it twice in a row does not list the same changes again.
int Exc(const Args&);
// For --dialog, matched as that exact word, SheetDialog does the work. The id is decimal, 1 to
// 65535, and may be given once. The driving is set up before the window opens, because opening it
// blocks until it closes: the first step takes the picture and then queues the script's steps, or
// a cancel when there is no script. If the picture fails, a cancel replaces the steps, so the
// window still closes and the error is reported. Steps left over at closing make the command fail.
// The settings are copied after the page engine is initialised, so its own changes are not listed.
int Sheet(const Args&);
int Template(const Args&);
// By its row, exit code 1 here can mean that the check ran and found something, so a script that
// calls it should read the findings before it takes the code for a breakdown.
int Layout(const Args&);
// --model and --printer are alternatives: the first judges the controls on a fresh context, the
// second on the printer's own settings, so the same control may be grey in one and not in the
// other.
int Pages(const Args&);
int FileShowCommand(const Args&);
// A pane is a page id and a control id: maintenance is control 2148 on page 1007, status is
// control 2248 on page 1020. The control's extra data is the line list the text is built from, and
// a control without one is an error. The language DLL is loaded first, and the command stops if
// that fails. CR LF becomes LF by erasing the CR: "A\r\nB" is cut at position 1 to "A\nB", and the
// search goes on from there. A repeated --pane takes the last name; a second printer name is a
// usage error.
int Summary(const Args&);

namespace {

using M = MachineUse;

// Rows are filled by position: name, arguments, one-line summary, machine use, handler and, where
// there is more to say, a block of help lines. The first three are all text, so swapping two of
// them still compiles. A row without the last part leaves that member at its default. Since the
// longest match wins, "devmode" may stand before "devmode convert" without hiding it, and rows can
// be moved for the sake of the help alone. The help repeats defaults and ranges that the handlers
// hold themselves, such as the maintenance pane of summary, so change both together.
constexpr Command kCommands[] = {
    {"demo", "[--model FILE]",
     "the main job: lay out the machine, add a printer with the sample model, show it, print on it", M::kCreates,
     Demo,
     "  The model description defaults to models/KX5500AA.KPD of the source tree. The output names\n"
     "  the machine folder and the files the driver wrote; scripts/two-pages.kps beside the model is\n"
     "  printed on the printer, its job written to two-pages.bin in the machine folder."},
    {"machine init", "[DIR]", "lay out a machine folder (drives, facts); existing content is kept", M::kCreates,
     MachineInit},
    {"load", "NAME...", "load DLLs by file name, list their exports, free them", M::kExisting, Load},
    {"printer add", "NAME --model FILE [--driver NAME] [--port PORT] [--bidi] [--server SERVER] [--test-driver DLL]",
     "install the driver files and the model description and add a printer", M::kExisting, PrinterAdd,
     "  Administrators only (--user). --server also adds the connection \\\\SERVER\\NAME to it.\n"
     "  --driver defaults to the model file's name without its extension, --port to FILE:.\n"
     "  The test drivers of the build (kvdlsheet.dll, kvdlprops.dll, kvdlrec.dll) are installed\n"
     "  only when --test-driver names them."},
    {"printer update-driver", "NAME", "add the printer's driver again, as a driver update does", M::kExisting,
     PrinterUpdateDriver,
     "  The spooler then has the interface DLL upgrade every printer of the driver (DrvUpgradePrinter)\n"
     "  and convert each stored DEVMODE (DrvConvertDevMode). Administrators only (--user)."},
    {"printer list", "", "list the printers and connections", M::kExisting, PrinterList},
    {"printer remove", "NAME", "remove a printer or a connection (\\\\SERVER\\NAME)", M::kExisting, PrinterRemove},
    {"printer rename", "OLD NEW", "rename a local printer, keeping its data and DEVMODE", M::kExisting, PrinterRename},
    {"printer show", "NAME", "show a printer, its driver and how much printer data it holds", M::kExisting,
     PrinterShow},
    {"printer-data", "NAME list | get VALUE | set VALUE sz|dword|binary DATA | delete VALUE",
     "read and write a printer's driver data", M::kExisting, PrinterData,
     "  DATA: text for sz, a number for dword (0x for hex), hex digits for binary."},
    {"devmode",
     "PRINTER defaults|current [--out FILE] | PRINTER merge FILE [--flags HEX] [--out FILE] | PRINTER check FILE\n"
     "  | PRINTER properties [--in FILE] [--mode copy|update|modify,...] [--request BYTE=VALUE,...] [--out FILE]",
     "a printer's default or current DEVMODE, or the current one with a DEVMODE file merged in",
     M::kExisting, DevmodeOfPrinter,
     "  Prints the DEVMODE's fields, or with --out writes its bytes into a host file. --flags are the\n"
     "  merge flags in hexadecimal (default 8: take the file's settings). check asks the printer's\n"
     "  interface DLL whether a job with the DEVMODE file may print (DevQueryPrintEx). properties calls\n"
     "  DocumentPropertiesW as an application does (default mode: copy, and modify with --in) and\n"
     "  prints its answer and the DEVMODE it gave back. --request writes an application's exchange\n"
     "  request into the input copy (the file's, else the printer's current DEVMODE): byte 1 is 1\n"
     "  unless given, unlisted bytes 0."},
    {"caps", "PRINTER [INDEX|NAME ...] [--devmode FILE]",
     "a printer's device capabilities as an application asks DeviceCapabilitiesW for them", M::kExisting, Caps,
     "  INDEX is 1 to 33, NAME its DC_ name (DC_PAPERS); every index by default. Each line gives the\n"
     "  answer, then the values it fills. --devmode merges a DEVMODE file into the query."},
    {"devmode convert", "PRINTER FILE --mode convert|351|default [--out FILE]",
     "a DEVMODE file converted by the printer's interface DLL as the spooler asks for it", M::kExisting,
     DevmodeConvert,
     "  convert: into the driver's own layout, upgrading the printer's stored settings on the way;\n"
     "  351: into the Windows NT 3.51 layout; default: the driver's default DEVMODE (FILE is not read),\n"
     "  installing a printer never set up. Prints the result, or with --out writes its bytes."},
    {"devmode show", "FILE [--item FIELD...]",
     "the public fields, private header and version verdict of a DEVMODE file", M::kExisting, DevmodeShow,
     "  --item prints the named items of the private part (kdmFuncSelectSort, ...)."},
    {"locks", "PRINTER show | PRINTER set LOCK off|on|VALUE",
     "the administrator's locks of a printer: which settings are locked, and to what", M::kExisting, Locks,
     "  LOCK: tray, media, nupkind (VALUE is KIND,TYPE), duplex (a duplex type), printtype, color;\n"
     "  resolution takes on or off (its code is the device's own). Setting needs an administrator (--user)."},
    {"job-owner", "PRINTER show | load MASK | save MASK | clear MASK | probe | init",
     "a printer's job-owner data: the items, their copy in printer data, the job-control library's attributes",
     M::kExisting, JobOwner,
     "  MASK selects fields by their mask bits (0x389F: all but the telephone fields). load reads the\n"
     "  printer-data copy into a settings context, save stores the context's items, clear empties them\n"
     "  and stores the empty values. probe tests the job-control library, init sets up its connection\n"
     "  as installation does. Secret values show only as set or empty, sealed ones as their size."},
    {"fonts", "PRINTER show | PRINTER restore-defaults",
     "a printer's device fonts, option fonts and TrueType substitution table", M::kExisting, Fonts,
     "  restore-defaults makes the printer's default substitution table its current one; it needs\n"
     "  an administrator (--user)."},
    {"forms", "", "list the forms (sizes in 1/1000 mm)", M::kExisting, FormsList},
    {"forms add", "NAME WIDTH HEIGHT", "add a form (sizes in 1/1000 mm)", M::kExisting, FormsAdd},
    {"ini list", "FILE [SECTION]", "the section names of an ini file, or the keys of a section", M::kExisting,
     IniList, "  FILE is a Windows path of the machine (C:\\Windows\\x.ini); a bare name is in C:\\Windows."},
    {"ini get", "FILE SECTION [KEY]", "a value, or the lines of a section", M::kExisting, IniGet},
    {"ini set", "FILE SECTION [KEY [VALUE]]", "write a value; without VALUE delete the key, without KEY the section",
     M::kExisting, IniSet},
    {"reg get", "KEY [VALUE]", "a registry value (no VALUE: the key's default value)", M::kExisting, RegGet,
     "  KEY begins with HKLM\\ or HKCU\\ (HKEY_LOCAL_MACHINE\\, HKEY_CURRENT_USER\\)."},
    {"reg set", "KEY [VALUE TYPE DATA]", "create a key, and set a value in it", M::kExisting, RegSet,
     "  TYPE: REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ (items split by \\0), REG_DWORD, REG_QWORD,\n"
     "  REG_BINARY (hex digits)."},
    {"reg list", "KEY", "the subkeys and values of a registry key", M::kExisting, RegList},
    {"reg delete", "KEY [VALUE]", "delete a value, or a key without subkeys", M::kExisting, RegDelete},
    {"file show", "PATH", "attributes, owner, access entries, link count and link target of a file or folder",
     M::kExisting, FileShowCommand},
    {"status-picture", "CODES... --out FILE.png [--devices D,D...] [--alternate]",
     "compose the printer picture of status codes as a PNG", M::kExisting, StatusPicture,
     "  CODES are status codes (signed or unsigned); --devices lists installed option codes."},
    {"model dump", "FILE",
     "compile a model description (or read a model cache file) and print its items, rules and command groups",
     M::kExisting, ModelDump, "  FILE is a host path, or a Windows path of the machine (C:\\...)."},
    {"model eval", "FILE [--set SYMBOL=VALUE]... EXPR | --item SYMBOL | --apply SYMBOL",
     "evaluate a condition, show whether an item and its values are disabled or hidden and its alert, or what its "
     "consequences change, on a fresh context",
     M::kExisting, ModelEval,
     "  --set gives an item a value name or a stored number first; --item shows the active alert's\n"
     "  message with its string id."},
    {"model caps", "FILE",
     "print the paper, source and resolution lists and the ranges a UI would show, on a fresh context",
     M::kExisting, ModelCaps,
     "  Names come from the language resource DLL when it is loaded; otherwise the value names stand in."},
    {"pages", "[PAGE] [--model FILE | --printer NAME]",
     "the property sheets' page table, or a page's control rows with the symbol and item each names",
     M::kExisting, Pages,
     "  PAGE is a page id or its symbol name (KPD_IDD_BASIC). With --model, each bound control's\n"
     "  model node and whether the rules hide or grey it on a fresh context. With --printer, each\n"
     "  control's greyed verdict and the text its value shows on the printer's settings."},
    {"print",
     "PRINTER --script FILE [--out JOB.bin] [--set NAME=VALUE ...] [--device] [--escapes] [--events] | "
     "PRINTER --set list",
     "play a page script through a device context of the printer and keep the job's bytes", M::kExisting, Print,
     "  The script format is described in src/platform/player/script.h. The job's bytes go to its spool\n"
     "  file under C:\\Windows\\System32\\spool\\PRINTERS, which the spooler deletes once the job has\n"
     "  printed unless the printer keeps printed jobs; --out copies them to a host file first.\n"
     "  --device shows the device the graphics DLL described, --escapes each escape's answer, --events\n"
     "  each document event of the printer's interface DLL with its answer and the escape-122 rows it sent.\n"
     "  --set puts a driver item (by field name) on the printer's current DEVMODE for this job, as\n"
     "  the script's setting lines do; the value is checked against the item first. Each setting is\n"
     "  shown with the value the driver reads back, and why when a lock, a rule of the model or the\n"
     "  merge replaced it. --set list shows the field names with their model items (no --script)."},
    {"cmm", "PRINTER list | add NAME FILE | delete INDEX",
     "the printer's user colour-matching profiles: list them, add one at the end, delete one", M::kExisting, Cmm,
     "  The profiles live in the printer's settings ini, per display language; deleting moves the\n"
     "  later profiles down. NAME is at most 32 characters, FILE at most 260."},
    {"job-control", "PRINTER list | set ATTR TEXT | clear ATTR",
     "the calling user's job attributes in the job-control library of the printer's driver directory",
     M::kExisting, JobControl,
     "  ATTR is 1 to 11: user code, owner name, job password, user id, document name, telephone number\n"
     "  and line, stored password, authentication user, login password, network key. The document's\n"
     "  start imports 1 to 5 and 8 to 11 into the job; secret attributes are listed only as set or not."},
    {"device", "PRINTER set KEY=VALUE...", "describe the simulated device the bidirectional library answers for",
     M::kExisting, DeviceSet,
     "  Keys: model, ready, trays (\"id:paper:media:flags ...\"), options (\"id id ...\"), memory (KB),\n"
     "  memory-type, system, emulation, other (version texts); faults: fault-slot with fault-error,\n"
     "  short-list, oversize-count and oversize-needed (an information id). Kept in HKLM under\n"
     "  Software\\TARVO\\BidiDevice\\PRINTER."},
    {"bidi", "PRINTER query|flags", "run the device query on a printer, or show its bidirectional flags",
     M::kExisting, Bidi,
     "  The query needs a printer added with --bidi and the driver's model in section Models of the\n"
     "  driver ini; it shows the device items it stored and where the flags went."},
    {"rcfg", "PRINTER set KEY=VALUE... | transfer | import | devmode | clear | convert",
     "describe the print server the remote-configuration client answers for, and run the transfer's steps",
     M::kExisting, Rcfg,
     "  Keys: type (17, 18 or 19), server-printer, system-drive (a folder standing for the server's\n"
     "  system drive), devmode (a DEVMODE file), os-major, os-minor, os-build, os-platform,\n"
     "  os-service-pack, fault (calls that fail, e.g. QMGetDataFile), data.VALUE=HEX (printer data).\n"
     "  Kept in QMBIDISS.ini beside the client in the system directory; its calls go to QMBIDISS.log.\n"
     "  transfer sets the printer up, import brings the transfer into the user's settings, devmode\n"
     "  fetches the server's DEVMODE, clear clears the client's saved information, convert makes the\n"
     "  client call the DEVMODE conversion it was given at the set-up."},
    {"preset", "PRINTER list | add FILE NAME [COMMENT] | apply INDEX | clear | install-shipped",
     "list, register, apply or clear the presets of a printer, or import the driver's shipped ones", M::kExisting,
     Preset,
     "  FILE is a Windows path of the machine (C:\\...). apply loads preset INDEX (0 to 15) into a settings\n"
     "  context of the printer and lists what it changed (nothing stored changes); clear keeps the\n"
     "  entries' keys in the settings ini but sets the count to 0. install-shipped reads the list file named\n"
     "  by DefaultQst in the printer's section of the settings ini (in the driver or settings folder)."},
    {"lists", "PRINTER show | refresh | install-sections | stamp-delete N | free-size-defaults",
     "a printer's presets, quality sets, stamps and custom sizes, and the UI DLL's operations on them",
     M::kExisting, Lists,
     "  show lists the four lists as the settings ini holds them. refresh writes every entry again as after\n"
     "  a change of the device configuration; install-sections copies the condition sections of the\n"
     "  driver's shipped preset and quality files; stamp-delete removes stamp N and moves the later ones\n"
     "  up; free-size-defaults stores the driver's default custom sizes in place of the user's."},
    {"settings-file", "PRINTER save FILE [--scenario | --preset] | load FILE | delete FILE",
     "save a printer's settings into a settings file, or load one and list what it changes", M::kExisting,
     SettingsFile,
     "  FILE is a Windows path of the machine (C:\\Users\\me\\office.qst). A load works on a settings\n"
     "  context of the printer and changes nothing stored; a save keeps the printer's device items in the\n"
     "  machine's device-item file too. --scenario saves as the settings-file dialog does: a scenario for\n"
     "  batch installation goes into the settings directory's kvdl folder and its list file beside FILE.\n"
     "  --preset saves a preset's file as the preset dialogs do: the preset items in the printer's\n"
     "  section, which preset apply reads (a plain save writes the driver's section). delete removes FILE\n"
     "  and the scenario its list file names."},
    {"api", "PRINTER [--level N] STEP [, STEP]...",
     "the settings API as an application uses it: one handle on the printer, the steps run on it", M::kExisting,
     Api,
     "  Loads the driver directory's kvdlexc.dll, enables a handle and initialises it at level N (default\n"
     "  the level the driver directory's ini requests). Steps: level (the requested and current API\n"
     "  level), lasterror (the handle's last-error code and its meaning), caps ID... (capability questions\n"
     "  asked as an application asks them, each answer printed by its kind; caps 0 prints the supported\n"
     "  status ids), caps all (the all-capabilities record: every slot with its offset, capability and\n"
     "  answer or list, then the record given back),\n"
     "  devmode current|defaults|revalidate [--flags HEX] [--out FILE] (the handle's settings as a DEVMODE,\n"
     "  shown as devmode show does; --flags adds request bits such as 10, 20, 40; secret items blanked),\n"
     "  devmode merge FILE (a DEVMODE file merged into the handle's settings), quality save|restore,\n"
     "  get ID[.VERSION] [OFFSET=VALUE]... (a status item read into its record: the input fields set at\n"
     "  their offsets, decimal or a text; the answer printed field by field, passwords not returned),\n"
     "  set ID[.VERSION] OFFSET=VALUE... OFFSET:TEXT... [--mode M] (status item ID changed: the record\n"
     "  starts as the item's get answer, the 32-bit fields and the texts (with their NUL) at the offsets\n"
     "  changed; prints the result, the last error and the changed status items, and reads them again;\n"
     "  texts such as passwords are never printed back)."},
    {"exc", "PRINTER STEP [, STEP]... | PRINTER ini-name | PRINTER devmode [--out FILE]",
     "job settings as PJL lines through the Exc exports, as an application uses them", M::kExisting, Exc,
     "  Loads the driver directory's kvdlexc.dll and takes one handle on the printer for the steps:\n"
     "  base FILE (the lines of a host text file as the command base), update KEY VALUE (one line\n"
     "  \"@PJL SET KEY = VALUE\"), change (the pending consequent changes, consumed), showbase (the\n"
     "  base as now resolved), values OPTION [--offered] (the values an option offers), printer-option\n"
     "  NAME (an installed option's choices), printer-value NAME, watermarks text|image (the stored\n"
     "  watermarks as PJL blocks). Each step prints its result code, then its lines or entries.\n"
     "  ini-name and devmode need no handle: the settings ini's path, the current settings as an\n"
     "  ANSI DEVMODE (shown, or with --out written to a host file, secret items blanked)."},
    {"chapters", "PRINTER list | insert A[-B] | add TEXT [--kind K] | delete N | clear",
     "the printer's chapter pages: list them, insert a page or a page range, delete one, clear them", M::kExisting,
     Chapters,
     "  The list lives in the printer's settings ini, in page order; a range A-B is a chapter of kind 3.\n"
     "  An insertion that would overfill the list, overlap a range or use too many trays is refused.\n"
     "  add takes a page text as the chapter dialog does (\"3,1-2\", with the kind K 0 to 3 for its\n"
     "  entries); a refused text names the message id the dialog would show."},
    {"sheet",
     "PRINTER [--device | --preferences | --dialog ID] [--script FILE] [--render DIR] [--all-pages] [--dump] "
     "[--out FILE]",
     "open a printer's document (or device) property sheet headless, picture its pages, run a UI script",
     M::kExisting, Sheet,
     "  --render writes DIR/page-N.png of the first page (every page with --all-pages); --dump prints the\n"
     "  window tree of the same pages. The script format is described in docs/ui-script.md; without a\n"
     "  script the sheet is cancelled. Prints the result and the DEVMODE the sheet leaves; --out writes\n"
     "  that DEVMODE to a host file (kvdlhost devmode show reads it). --preferences opens the document\n"
     "  sheet as the printers folder's printing preferences do (DM_USER_DEFAULT): the driver counts the\n"
     "  caller as its own, so a first sheet installs the shipped presets and the hidden functions open.\n"
     "  --dialog ID opens page ID of the page table as a page opens it over itself (DIR/dialog-ID.png),\n"
     "  on a UI context of the printer; prints the result and the settings the window changed."},
    {"layout", "PRINTER [--dialog ID]", "check the layout of every page of the printer's property sheets and dialogs", M::kExisting,
     Layout,
     "  Shows every page of the document and device sheets in its sheet and opens every other page of the\n"
     "  page table over itself, and checks each as a person sees it: every text fits its control in the\n"
     "  dialog font, no control lies outside its window or over another that is not its group box, every\n"
     "  tab has a title and every drop-down list shows a value. One line per finding names the page, the\n"
     "  control id and the overflow in pixels; exit code 1 when there is any. --dialog ID checks only\n"
     "  page ID of the page table, opened over itself."},
    {"template", "DLL ID --out FILE.png", "picture one dialog template of a DLL by itself", M::kExisting, Template},
    {"summary", "PRINTER [--pane maintenance|status]",
     "print the settings summary a pane shows for the printer's current settings", M::kExisting, Summary,
     "  One line per setting that applies, as its label and value: the preset maintenance dialog's job\n"
     "  settings (maintenance, the default) or the print-quality page's status dialog (status)."},
};

}  // namespace

// The table is local to its file, and this is how other files reach it. The span takes its length
// from the array, so a new row needs no count changed elsewhere. It points at the array itself,
// which lasts as long as the program, so callers may keep the span or a pointer to a row.
std::span<const Command> Commands() { return kCommands; }

}  // namespace kvdlhost
