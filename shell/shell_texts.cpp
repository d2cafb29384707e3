// shell_texts.cpp - the fixed texts every part of the program reads (the
// settings file's name, its sections and keys, the help file, the demo
// module's file, the password messages), loaded from the string table into
// buffers of fixed capacity.
#include "system16.h"
#include "shell/shell.h"
#include "resources/resource.h"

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
