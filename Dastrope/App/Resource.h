// Resource numbers of the selection program: dialogs, controls, bitmaps, icons, commands and the
// texts of its string table (module "Dastrope").
#pragma once

namespace Dastrope
{
// Dialogs.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_PAGE_DEVICE = 130;
constexpr int IDD_PAGE_SUBSTANCE = 131;
constexpr int IDD_PAGE_RESULTS = 132;
constexpr int IDD_SELECT_SUBSTANCE = 141;
constexpr int IDD_DASTROPE_DIALOG = 148;
constexpr int IDD_PAGE_CONFIGURATION = 149;
constexpr int IDD_UPDATE_NOTIFY = 222;

// Bitmaps.
constexpr int IDB_SPLASH = 138;
constexpr int IDB_LOGO = 146;
constexpr int IDB_PARTNER_LOGO = 220;
constexpr int IDB_PARTNER_SPLASH = 221;

// Icons.
constexpr int IDR_MAINFRAME = 128;
constexpr int IDI_DEVICE = 149;
constexpr int IDI_SUBSTANCE = 150;
constexpr int IDI_RESULTS = 151;
constexpr int IDI_PRINT = 152;
constexpr int IDI_HELP = 153;
constexpr int IDI_SETTINGS = 154;
constexpr int IDI_SOFTWARE_HOUSE = 156;
constexpr int IDI_EMAIL = 216;
constexpr int IDI_HANDOVER = 218;
constexpr int IDI_TUTORIAL = 219;
constexpr int IDI_LOAD = 225;
constexpr int IDI_SAVE = 226;

// Data resources: the "XpBlue" skin (definition, bitmap).
constexpr int IDR_SKIN_DEFINITION = 213;
constexpr int IDR_SKIN_BITMAP = 214;

// Commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_FILE_SAVE_XML = 32774;
constexpr int ID_SEND_EMAIL = 32775;
constexpr int ID_HELP_FILE = 32773;
constexpr int ID_TUTORIAL = 32776;
constexpr int ID_SUPPORT_EMAIL = 32779;
constexpr int ID_UPDATE_WEBPAGE = 32780;
constexpr int ID_FILE_LOAD_XML = 32782;
constexpr int ID_SHOW_CHANGELOG = 32783;
constexpr int ID_PAGE_DEVICE = 16129;
constexpr int ID_PAGE_SUBSTANCE = 16130;
constexpr int ID_PAGE_RESULTS = 16131;
constexpr int ID_HANDOVER = 16132;
constexpr int ID_PAGE_CONFIGURATION = 16133;
constexpr int ID_PAGE_COMMAND_FIRST = 16129;
constexpr int ID_PAGE_COMMAND_LAST = 16143;
constexpr int IDC_TOOLBAR = 16127;

// Controls of the main dialog and the about box.
constexpr int IDC_BACK = 1052;
constexpr int IDC_NEXT = 1053;
constexpr int IDC_LOGO = 1055;
constexpr int IDC_PARTNER_LOGO = 1056;
constexpr int IDC_SEPARATOR = 1063;
constexpr int IDC_ABOUT_VERSION = 1009;
constexpr int IDC_ABOUT_CORE = 1010;
constexpr int IDC_ABOUT_PROGRAM_DB = 1011;
constexpr int IDC_ABOUT_SUBSTANCE_DB = 1012;
constexpr int IDC_ABOUT_MAKER = 1060;
constexpr int IDC_ABOUT_SOFTWARE_HOUSE = 1061;

// Texts.
constexpr int IDS_PROGRAM_NAME = 130;
constexpr int IDS_DEVICES = 132;
constexpr int IDS_SUBSTANCE = 133;
constexpr int IDS_RESULTS = 134;
constexpr int IDS_HANDOVER = 135;
constexpr int IDS_SETTINGS = 136;
constexpr int IDS_PRINT = 137;
constexpr int IDS_HELP = 138;
constexpr int IDS_EMAIL = 139;
constexpr int IDS_TUTORIAL = 149;
constexpr int IDS_TABLE_FAILED = 156;
constexpr int IDS_ALL_FLOAT_MATERIALS = 172;
constexpr int IDS_UPDATE_NOTICE = 174;
constexpr int IDS_STANDARD_RANGES_QUESTION = 177;
constexpr int IDS_STANDARD_RANGES = 178;
constexpr int IDS_ENTER_FLOW = 182;
constexpr int IDS_LOAD = 185;
constexpr int IDS_SAVE = 186;
constexpr int IDS_COMPRESSIBILITY_RANGE = 187;
constexpr int IDS_DENSITY_AGGREGATE = 188;
constexpr int IDS_NO_PDF_VIEWER = 189;
constexpr int IDS_NO_VIEWER = 190;
constexpr int IDS_SUBSTANCE_INCOMPLETE = 200;
constexpr int IDS_UPDATE_RUNNING = 206;
constexpr int IDS_UPDATE_SUCCEEDED = 207;
constexpr int IDS_UPDATE_FAILED = 208;
constexpr int IDS_UPDATE_ENDING = 209;
constexpr int IDS_UPDATER_FAILED = 210;
constexpr int IDS_UPDATE_LIST_FAILED = 211;
constexpr int IDS_UPDATE_INIT_FAILED = 212;
constexpr int IDS_CHANGE_HISTORY = 218;
constexpr int IDS_SAVE_BEFORE_EXIT = 248;      // the selection was changed: save it before the end?
constexpr int IDS_SAVE_BEFORE_REPLACING = 249; // the same before another selection replaces it
constexpr int IDS_NO_DEVICE_BEFORE_EXIT = 250;      // changed, but no device chosen to save it with: end?
constexpr int IDS_NO_DEVICE_BEFORE_REPLACING = 251; // the same before another selection replaces it
constexpr int IDS_CUSTOMER_NOT_IN_FILE = 252;       // customer and reference are not kept in the file
constexpr int IDS_KEPT_SELECTION = 253; // an earlier session's end kept the selection in %s
constexpr int IDS_KEPT_CUSTOMER = 254;  // ... and its customer and reference in %s
constexpr int IDS_TEXTS_LOST_ON_EXIT = 255;      // after 252 alone: OK ends, Cancel goes back to them
constexpr int IDS_TEXTS_LOST_ON_REPLACING = 256; // the same before another selection replaces it
constexpr int IDS_KEPT_SELECTIONS = 257; // 253 for several files, one a line
constexpr int IDS_KEPT_CUSTOMERS = 258;  // 254 for several files, one a line
constexpr int IDS_WARNING = 57362;
constexpr int IDS_SUBSTANCE_DB_FAILED = 57396;
constexpr int IDS_PROGRAM_DB_FAILED = 57408;
constexpr int IDS_FLOAT_MATERIALS = 57419;
constexpr int IDS_NO_STATUS_TEXT = 57420;
constexpr int IDS_STARTING = 57421;
constexpr int IDS_SELECTION_DB_FAILED = 57422;
constexpr int IDS_ERROR = 57611;
constexpr int IDS_DATABASE_EMPTY = 57612;
constexpr int IDS_PICTURE_FAILED = 57613;
constexpr int IDS_COM_FAILED = 57645;
// The substance dialogs' own texts, under their number plus this.
constexpr int IDS_SUBSTANCE_TEXT_BASE = 20000;

// The page protocol of the main dialog: WM_USER+33 leaves a page, WM_USER+32 enters it.
constexpr unsigned int WM_PAGE_ENTER = 0x0400 + 32;
constexpr unsigned int WM_PAGE_LEAVE = 0x0400 + 33;
} // namespace Dastrope

namespace Dastrope
{
// The about box's firms: names and web addresses.
constexpr int IDS_ABOUT_MAKER_NAME = 4401;
constexpr int IDS_ABOUT_MAKER_ADDRESS = 4402;
constexpr int IDS_ABOUT_PARTNER_ADDRESS = 4403;
constexpr int IDS_ABOUT_SOFTWARE_HOUSE_NAME = 4404;
constexpr int IDS_ABOUT_SOFTWARE_HOUSE_ADDRESS = 4405;
} // namespace Dastrope
