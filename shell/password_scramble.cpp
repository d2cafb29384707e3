// password_scramble.cpp - the shared password's stored form.  Every saver
// of the system stores and tests the password this way, so each step here
// is fixed to the bit: the text is uppercased, then scrambled by XOR steps
// that are only taken when they give an allowed character.
#include "system16.h"
#include "shell/shell.h"

// Stands in for the missing neighbour at the first position of a pass.
#define MISSING_NEIGHBOUR 0x2A

// Characters a XOR step may produce: printable ASCII without '=', '[' and
// ']' (the settings file's own syntax), the two single quotes 0x91/0x92,
// and the upper half from 0xA0.
static BOOL IsAllowedScrambleChar(BYTE c)
{
    if (c <= 0x20) return FALSE;
    if (c <= 0x7E) return c != 0x3D && c != 0x5B && c != 0x5D;
    if (c <= 0x90) return FALSE;
    if (c <= 0x92) return TRUE;
    if (c <= 0x9F) return FALSE;
    return TRUE;
}

BOOL TryXorChar(BYTE* ch, WORD value)
{
    BYTE x = (BYTE)(*ch ^ LOBYTE(value));
    if (!IsAllowedScrambleChar(x))
        return FALSE;
    *ch = x;
    return TRUE;
}

// One position of a pass: XOR with the length, then with the stand-in at
// the pass's first position, else with the position and the neighbour the
// pass has just written.
static void ScramblePosition(BYTE* text, INT length, INT i, BOOL first, INT neighbour)
{
    BYTE c = text[i];
    TryXorChar(&c, (WORD)length);
    if (first) {
        TryXorChar(&c, MISSING_NEIGHBOUR);
    } else {
        TryXorChar(&c, (WORD)i);
        TryXorChar(&c, text[neighbour]);
    }
    text[i] = c;
}

void ScrambleInPlace(LPSTR text)
{
    BYTE* t = (BYTE*)text;
    INT n = lstrlen(text);

    if (n >= 1)
        for (INT i = 0; i < n; i++)
            ScramblePosition(t, n, i, i == 0, i - 1);
    if (n >= 2)
        for (INT i = n - 1; i >= 0; i--)
            ScramblePosition(t, n, i, i == n - 1, i + 1);
}

void ScramblePassword(LPSTR text)
{
    AnsiUpper(text);
    ScrambleInPlace(text);
}

// No scrambled password holds '=': the settings file's reading when it
// holds none.
#define NO_STORED_PASSWORD "="

DWORD StartPasswordDigest;
BOOL  StartPasswordKnown;

void ReadStoredPassword(LPSTR buffer)
{
    GetPrivateProfileString(PasswordSection, PasswordKey, "", buffer, PASSWORD_BUFFER, IniFileName);
}

// A scrambled password as a number (FNV-1a over its upper-case form, as
// the comparison ignores case), so that what the saver started with can
// be checked without keeping it.
static DWORD PasswordDigest(LPCSTR scrambled)
{
    char upper[PASSWORD_BUFFER];
    DWORD digest = 2166136261UL;
    INT i;

    for (i = 0; i < PASSWORD_LIMIT && scrambled[i]; i++)
        upper[i] = scrambled[i];
    upper[i] = 0;
    AnsiUpper(upper);
    for (i = 0; upper[i]; i++) {
        digest ^= (BYTE)upper[i];
        digest *= 16777619UL;
    }
    for (i = 0; i < PASSWORD_BUFFER; i++)
        upper[i] = 0;
    return digest;
}

void RememberStartPassword(void)
{
    char stored[PASSWORD_BUFFER];
    INT i;

    ReadStoredPassword(stored);
    StartPasswordDigest = PasswordDigest(stored);
    StartPasswordKnown = TRUE;
    for (i = 0; i < PASSWORD_BUFFER; i++)
        stored[i] = 0;
}

// Against the stored password; where the settings hold none any more (the
// file gone since the saver started), against the one it started with.
BOOL TestTypedPassword(LPSTR typed)
{
    char stored[PASSWORD_BUFFER];

    GetPrivateProfileString(PasswordSection, PasswordKey, NO_STORED_PASSWORD, stored, PASSWORD_BUFFER, IniFileName);
    ScramblePassword(typed);
    if (lstrcmp(stored, NO_STORED_PASSWORD) == 0) {
        if (StartPasswordKnown)
            return PasswordDigest(typed) == StartPasswordDigest;
        stored[0] = 0;
    }
    return lstrcmpi(stored, typed) == 0;
}

BOOL WriteNewPassword(LPSTR newText)
{
    ScramblePassword(newText);
    return WritePrivateProfileString(PasswordSection, PasswordKey, newText, IniFileName);
}
