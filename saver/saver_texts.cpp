// saver_texts.cpp - the texts the shell and the saver read, loaded from
// the string table into fixed buffers, and the saver's two settings.
#include "system16.h"
#include "shell/shell.h"
#include "saver/saver.h"
#include "resources/resource.h"

// Only the settings routines name the file and the folder key themselves.
#define SETTINGS_FILE "control.ini"
#define DEMO_PATH_KEY "DemoPath"

char SaverSection[SAVER_SECTION_SIZE];
char ProtectedKey[PROTECTED_KEY_SIZE];
char IniFileName[INI_FILE_NAME_SIZE];
char PasswordSection[PASSWORD_SECTION_SIZE];
char PasswordKey[PASSWORD_KEY_SIZE];
char MismatchText[MISMATCH_TEXT_SIZE];
char ChangePasswordCaption[CHANGE_PASSWORD_CAPTION_SIZE];
char WrongOldPasswordText[WRONG_OLD_PASSWORD_TEXT_SIZE];
char HelpFileName[HELP_FILE_NAME_SIZE];
char NoHelpMemoryText[NO_HELP_MEMORY_TEXT_SIZE];
char DemoFileName[DEMO_FILE_NAME_SIZE];
char PasswordWriteFailedText[WRITE_FAILED_TEXT_SIZE];
// Never filled: the password dialogs and the help-failure box show an
// empty caption.
char PromptTitle[PROMPT_TITLE_SIZE];

INT  ProtectionFlag;
char DemoFolder[DEMO_FOLDER_SIZE];

static const struct { UINT id; LPSTR buffer; INT size; } SaverTexts[] = {
    {IDS_SAVER_SECTION,        SaverSection,          SAVER_SECTION_SIZE},
    {IDS_PROTECTED_KEY,        ProtectedKey,          PROTECTED_KEY_SIZE},
    {IDS_INI_FILE_NAME,        IniFileName,           INI_FILE_NAME_SIZE},
    {IDS_PASSWORD_SECTION,     PasswordSection,       PASSWORD_SECTION_SIZE},
    {IDS_PASSWORD_KEY,         PasswordKey,           PASSWORD_KEY_SIZE},
    {IDS_MISMATCH,             MismatchText,          MISMATCH_TEXT_SIZE},
    {IDS_CHANGE_PASSWORD,      ChangePasswordCaption, CHANGE_PASSWORD_CAPTION_SIZE},
    {IDS_WRONG_OLD_PASSWORD,   WrongOldPasswordText,  WRONG_OLD_PASSWORD_TEXT_SIZE},
    {IDS_HELP_FILE_NAME,       HelpFileName,          HELP_FILE_NAME_SIZE},
    {IDS_NO_HELP_MEMORY,       NoHelpMemoryText,      NO_HELP_MEMORY_TEXT_SIZE},
    {IDS_DEMO_FILE_NAME,       DemoFileName,          DEMO_FILE_NAME_SIZE},
    {IDS_PASSWORD_WRITE_FAILED, PasswordWriteFailedText, WRITE_FAILED_TEXT_SIZE},
};

void LoadSaverTexts(void)
{
    for (UINT i = 0; i < sizeof SaverTexts / sizeof SaverTexts[0]; i++)
        LoadString(SaverInstance, SaverTexts[i].id, SaverTexts[i].buffer, SaverTexts[i].size);
}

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
