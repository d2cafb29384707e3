// resource.h - the numbers of the saver's resources: its strings, its
// dialog templates and their controls.  The resource script, the shell,
// the saver and the tests all name them from here.
#pragma once

// Strings.
#define IDS_PROTECTED_KEY         1000    // "PWProtected"
#define IDS_INI_FILE_NAME         1001    // "control.ini"
#define IDS_PASSWORD_SECTION      1002    // "ScreenSaver"
#define IDS_PASSWORD_KEY          1003    // "Password"
#define IDS_MISMATCH              1004
#define IDS_CHANGE_PASSWORD       1005
#define IDS_WRONG_OLD_PASSWORD    1006
#define IDS_SAVER_SECTION         1007    // "Screen Saver.Tessaly"
#define IDS_NO_HELP_MEMORY        1008
#define IDS_HELP_FILE_NAME        1009    // "control.hlp"
#define IDS_PASSWORD_WRITE_FAILED 1010
#define IDS_DEMO_FILE_NAME        1101    // "ssquil.ssv"

// Dialog templates; the About box is named "ABOUT".
#define DLG_CHANGE_PASSWORD  2000
#define DLG_GET_PASSWORD     2001
#define DLG_INVALID_PASSWORD 2002
#define DLG_OPTIONS          2003

// The icon both password dialogs name; the module carries none.
#define IDI_SAVER 100

// Change password (2000).
#define ID_OLD_LABEL    100
#define ID_NEW_LABEL    101
#define ID_RETYPE_LABEL 102
#define ID_OLD_EDIT     104
#define ID_NEW_EDIT     105
#define ID_RETYPE_EDIT  106
#define ID_HELP_COMMAND 109     // a command only: no control has it

// Password prompt (2001) and incorrect-password notice (2002).
#define ID_PASSWORD_LABEL 103
#define ID_PASSWORD_EDIT  107
#define ID_PROMPT_ICON    108
#define ID_NOTICE_ICON    108

// Options (2003).
#define ID_PROTECTED    103
#define ID_SET_PASSWORD 200
#define ID_ABOUT        201
