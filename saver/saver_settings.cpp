// saver_settings.cpp - the saver's two settings, PWProtected and DemoPath,
// moved between the settings file and their globals.
#include "system16.h"
#include "shell/shell.h"
#include "saver/saver.h"

// Only the settings routines name the file and the folder key themselves.
#define SETTINGS_FILE "control.ini"
#define DEMO_PATH_KEY "DemoPath"

INT  ProtectionFlag;
char DemoFolder[DEMO_FOLDER_SIZE];

// The file holds a longer DemoPath than DemoFolder can: what we hold is
// only its beginning, and writing it back would destroy the rest.
static BOOL DemoFolderCut;

void ReadSaverSettings(void)
{
    char probe[DEMO_FOLDER_SIZE];

    ProtectionFlag = (INT)GetPrivateProfileInt(SaverSection, ProtectedKey, 0, SETTINGS_FILE);
    GetPrivateProfileString(SaverSection, DEMO_PATH_KEY, "", DemoFolder, DEMO_FOLDER_READ_SIZE,
                            SETTINGS_FILE);
    // One character more than DemoFolder keeps tells whether it was cut.
    INT length = GetPrivateProfileString(SaverSection, DEMO_PATH_KEY, "", probe, sizeof probe, SETTINGS_FILE);
    DemoFolderCut = length > DEMO_FOLDER_READ_SIZE - 1;
}

// Both keys, every time, whether or not anything changed; a DemoPath that
// was cut on reading is left as the file has it.
void WriteSaverSettings(void)
{
    char flagText[8];

    wsprintf(flagText, "%d", ProtectionFlag);
    WritePrivateProfileString(SaverSection, ProtectedKey, flagText, SETTINGS_FILE);
    if (!DemoFolderCut)
        WritePrivateProfileString(SaverSection, DEMO_PATH_KEY, DemoFolder, SETTINGS_FILE);
}
