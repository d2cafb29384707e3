// system16.h - the call interface of Tessaly's desktop system.
//
// Programs (the saver in shell/ and saver/, the demo module, test programs)
// are written against these calls, types and constants only.  Widths follow
// the 16-bit system the program was written for: handles, message numbers,
// WPARAM and plain integers are 16 bits; LPARAM, LRESULT, procedure
// addresses (FARPROC) and far pointers handed around as numbers are 32 bits.
// Text pointers are host pointers; where the system hands a program a
// pointer inside a 32-bit value (a hook's MSG record, creation data), the
// program turns it back with FarPointer().
//
// Sections below are grouped by the part of the system that provides them:
// KERNEL, USER, GDI, MMSYSTEM.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Basic types
// ---------------------------------------------------------------------------
#define FAR
#define NEAR
#define PASCAL
#define CDECL
#define WINAPI
#define CALLBACK
#define EXPORT

// These widths hold on any host, but arithmetic is still done in the host's int: a WORD 0xFFFF
// plus 1 is 65536 until it is stored back in a WORD, where it becomes 0.
typedef uint8_t  BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int16_t  INT;     // the system's int: 16 bits
// Unsigned, so a -1 stored here reads back as 65535, and comparing it with plain -1 fails; compare
// with (UINT)-1 instead.
typedef uint16_t UINT;    // the system's unsigned int: 16 bits
// Signed, so it can carry -1 beside TRUE and FALSE, as EnableMenuItem's result does. Test it
// against zero rather than against TRUE.
typedef int16_t  BOOL;
// Stays at 32 bits even where the host's own long has 64, so the two must not be mixed in pointers
// or in printf formats.
typedef int32_t  LONG;
typedef char     CHAR;

// Wide enough for a handle, an id or a character, but not for a COLORREF or a pointer; 32-bit
// values travel in LPARAM.
typedef UINT WPARAM;
typedef LONG LPARAM;
typedef LONG LRESULT;

typedef char*       LPSTR;
typedef const char* LPCSTR;
typedef void*       LPVOID;
typedef BYTE*       LPBYTE;
typedef WORD*       LPWORD;
typedef UINT*       LPUINT;
typedef INT*        LPINT;
typedef DWORD*      LPDWORD;

// The handle types below are this same WORD, so the compiler accepts an HDC where an HWND belongs
// and overloads cannot tell them apart. TinyMain tests a new window's handle against 0 to detect
// failure.
typedef WORD HANDLE;
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HTASK;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBRUSH;
typedef HANDLE HPEN;
typedef HANDLE HFONT;
typedef HANDLE HBITMAP;
typedef HANDLE HRGN;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
// For a child window this argument of CreateWindow carries the control's id: the script fuzzer
// passes (HMENU)kEditId, which is 10.
typedef HANDLE HMENU;
typedef HANDLE HGLOBAL;
typedef WORD   ATOM;
typedef DWORD  COLORREF;

// A procedure address: a 32-bit value that stands for a procedure or a
// procedure instance.  0 is no procedure.
typedef DWORD FARPROC;
typedef DWORD HHOOK;

#define FALSE 0
#define TRUE  1
#ifndef NULL
// Takes effect when no standard header has defined NULL before. A plain 0 converts to a handle as
// well as to a pointer.
#define NULL 0
#endif

// The inner WORD cast drops the upper half first: for 0xABCD1234, LOBYTE gives 0x34 and HIBYTE
// gives 0x12.
#define LOBYTE(w)        ((BYTE)((WORD)(w) & 0xFF))
#define HIBYTE(w)        ((BYTE)(((WORD)(w) >> 8) & 0xFF))
// The result is unsigned, so a signed coordinate needs a cast: with -5 in the low word LOWORD
// gives 65531, and (INT)65531 is -5 again.
#define LOWORD(l)        ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l)        ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
// The WORD casts keep a negative low part from spreading its sign into the high part: MAKELONG(-1,
// 2) is 0x0002FFFF, where plain sign extension would have set the upper 16 bits too.
#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)MAKELONG(lo, hi))
// Reads the 32-bit value in place as two INTs, so the argument has to be a variable and not an
// expression. On a little-endian host the low word lands in x.
#define MAKEPOINT(l)     (*((POINT*)&(l)))

// A resource named by number travels in a text pointer, as the old system
// did: numbers below 0x10000 are ids, not addresses.
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
// A null pointer passes this test as well, as id 0. Code that receives a name has to test it
// before reading characters, since an id such as 32512 is no readable address.
#define IS_INTRESOURCE(p)  (((uintptr_t)(p) >> 16) == 0)

typedef struct tagPOINT { INT x; INT y; } POINT, *LPPOINT, *PPOINT;
// By the system's convention right and bottom lie just outside the area, so the width is right -
// left. That difference can outgrow INT: from -20000 to 20000 it is 40000.
typedef struct tagRECT { INT left; INT top; INT right; INT bottom; } RECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct tagSIZE { INT cx; INT cy; } SIZE, *LPSIZE;

// Turns a 32-bit value that the system handed out for a host pointer (the
// lParam of a message-filter hook, the creation data of WM_CREATE and
// WM_INITDIALOG) back into the pointer.  0 gives a null pointer.
LPVOID FarPointer(DWORD value);
// The 32-bit value that stands for a host pointer (registering it once).
DWORD FarAddress(const void* pointer);

// ---------------------------------------------------------------------------
// Procedure types.  A program hands its procedures to MakeProcInstance,
// which returns the FARPROC that DialogBox, SetTimer and SetWindowsHook take.
// Window classes take the window procedure itself.
// ---------------------------------------------------------------------------
typedef LRESULT (CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Differs from WNDPROC in its result type alone: 16 bits that say whether the message was handled,
// not the message's 32-bit answer. That difference is what selects the MakeProcInstance overload.
typedef BOOL    (CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// The arguments are the window, the WM_TIMER message number, the timer's id and the current system
// time in milliseconds.
typedef void    (CALLBACK* TIMERPROC)(HWND, UINT, UINT, DWORD);
typedef LRESULT (CALLBACK* HOOKPROC)(INT, WPARAM, LPARAM);
// A holder type. Calling through it without first casting back to the procedure's real type is
// undefined when the signatures differ.
typedef void    (CALLBACK* GENERICPROC)(void);

// The entry of a program: instance, previous instance, command line, show
// command; the result becomes the task's exit code.
typedef INT (PASCAL* PROGRAMENTRY)(HINSTANCE, HINSTANCE, LPSTR, INT);

// ===========================================================================
// KERNEL
// ===========================================================================

// Strings, by the system's ANSI character set.
INT   lstrlen(LPCSTR s);
// No size is passed, so dst must already have room for the text and its terminator: "abc" needs 4
// bytes.
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
// dst must hold a terminated string beforehand and have room for lstrlen(dst) + lstrlen(src) + 1
// bytes.
LPSTR lstrcat(LPSTR dst, LPCSTR src);
INT   lstrcmp(LPCSTR a, LPCSTR b);
INT   lstrcmpi(LPCSTR a, LPCSTR b);
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
// %d %i %u %x %X %s %c on 16-bit values, %ld %lu %lx on 32-bit values, with
// '-' and '0' flags and a field width.  The result is at most 1024 bytes
// with the terminator; returns the length written.
INT CDECL wsprintf(LPSTR out, LPCSTR format, ...);

// Private profiles: settings files in the Windows directory.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
// size counts the terminator while the result does not, so an 80-byte buffer takes at most 79
// characters of text.
INT  GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                             LPSTR buffer, INT size, LPCSTR file);
// Values are stored as text. A number has to be formatted first, for example 15 as "15", which
// GetPrivateProfileInt can read back.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
UINT GetWindowsDirectory(LPSTR buffer, UINT size);

// Procedure instances and modules.
FARPROC MakeProcInstance(WNDPROC proc, HINSTANCE instance);
// The overload follows from the procedure's exact type. A bare nullptr fits the four of them
// equally and does not compile.
FARPROC MakeProcInstance(DLGPROC proc, HINSTANCE instance);
FARPROC MakeProcInstance(TIMERPROC proc, HINSTANCE instance);
FARPROC MakeProcInstance(HOOKPROC proc, HINSTANCE instance);
// Release a procedure after its last user has gone: kill the timer, remove the hook or end the
// dialog first, because those hold the FARPROC value.
void    FreeProcInstance(FARPROC proc);
// The result is a 32-bit value and not a host address, so it cannot be cast to a function pointer;
// ProcTarget does that step.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);   // name or MAKEINTRESOURCE(ordinal)
// The host procedure behind a FARPROC, for calling a procedure found with
// GetProcAddress: cast the result to the procedure's own type.
GENERICPROC ProcTarget(FARPROC proc);
HMODULE GetModuleHandle(LPCSTR name);
INT     GetModuleUsage(HINSTANCE instance);
INT     GetModuleFileName(HINSTANCE instance, LPSTR buffer, INT size);

// The SEM flags are separate bits to be joined with |. 0x0001 with 0x8000 gives 0x8001, which fits
// UINT but would turn negative in an INT.
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX  0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000
// Replaces the whole mode and returns the previous one; keep that value to restore it afterwards.
UINT SetErrorMode(UINT mode);

// LoadModule's parameter block.
typedef struct tagLOADPARMS {
    // Host pointers follow this word, so the compiler may pad after it. Fill the block by field
    // name, not from a 16-bit byte image.
    WORD  segEnv;          // environment segment, 0 for the caller's
    LPSTR lpszCmdLine;     // command line
    // Points to two words that must stay alive during LoadModule, for example {2, SW_SHOWNORMAL},
    // which is {2, 1}.
    UINT* lpShow;          // {2, show command}
    UINT* lpReserved;      // null
} LOADPARMS, *LPLOADPARMS;
// Result: the new module's instance (32 or more), or an error code below 32:
// 0 out of memory, 2 file not found, 3 path not found, 5 attempt to link to
// a task, 6 library requires separate data segments, 8 insufficient memory,
// 10 incorrect version, 11 invalid file, 12 OS/2 application, 13 DOS 4.0
// application, 14 unknown type, 15 real-mode application, 16 second
// instance with writable data, 19 compressed file, 20 invalid DLL, 21
// 32-bit application.
HINSTANCE LoadModule(LPCSTR path, LPVOID paramBlock);

// Resources.
INT     LoadString(HINSTANCE instance, UINT id, LPSTR buffer, INT size);

// ===========================================================================
// MMSYSTEM
// ===========================================================================
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
// Milliseconds in 32 bits, wrapping after about 49.7 days. Subtract as DWORD and the elapsed time
// survives the wrap: 5 - 0xFFFFFFFB is 10.
DWORD timeGetTime(void);
// Pair this with timeEndPeriod and the same period value once the finer timing is no longer
// needed.
UINT  timeBeginPeriod(UINT period);
UINT  timeEndPeriod(UINT period);

// ===========================================================================
// USER
// ===========================================================================

// Window messages.
#define WM_NULL            0x0000
#define WM_CREATE          0x0001
// The usual place for a main window to call PostQuitMessage, as TinyWndProc does. Without that
// call the window goes away but the message loop keeps waiting.
#define WM_DESTROY         0x0002
#define WM_MOVE            0x0003
#define WM_SIZE            0x0005
#define WM_ACTIVATE        0x0006
#define WM_SETFOCUS        0x0007
#define WM_KILLFOCUS       0x0008
#define WM_ENABLE          0x000A
#define WM_SETREDRAW       0x000B
#define WM_SETTEXT         0x000C
#define WM_GETTEXT         0x000D
#define WM_GETTEXTLENGTH   0x000E
#define WM_PAINT           0x000F
#define WM_CLOSE           0x0010
#define WM_QUERYENDSESSION 0x0011
// GetMessage returns 0 for this message, which ends a loop such as TinyMain's. The exit code is
// then in wParam, and the message is not dispatched to a window.
#define WM_QUIT            0x0012
#define WM_ERASEBKGND      0x0014
#define WM_SYSCOLORCHANGE  0x0015
#define WM_SHOWWINDOW      0x0018
#define WM_ACTIVATEAPP     0x001C
#define WM_CANCELMODE      0x001F
#define WM_SETCURSOR       0x0020
#define WM_MOUSEACTIVATE   0x0021
#define WM_GETMINMAXINFO   0x0024
#define WM_NEXTDLGCTL      0x0028
#define WM_DRAWITEM        0x002B
#define WM_SETFONT         0x0030
#define WM_GETFONT         0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED  0x0047
#define WM_NCCREATE        0x0081
#define WM_NCDESTROY       0x0082
#define WM_NCCALCSIZE      0x0083
#define WM_NCHITTEST       0x0084
#define WM_NCPAINT         0x0085
#define WM_NCACTIVATE      0x0086
#define WM_GETDLGCODE      0x0087
#define WM_NCMOUSEMOVE     0x00A0
#define WM_NCLBUTTONDOWN   0x00A1
#define WM_NCLBUTTONUP     0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_KEYFIRST        0x0100
#define WM_KEYDOWN         0x0100
#define WM_KEYUP           0x0101
// TranslateMessage makes this from WM_KEYDOWN. Here wParam is a character, there a virtual key,
// and the numbers overlap: 0x70 is 'p' here but VK_F1 there.
#define WM_CHAR            0x0102
#define WM_DEADCHAR        0x0103
// Keys pressed with Alt arrive here. A window procedure that swallows them instead of calling
// DefWindowProc disables the system's menu keys for its window.
#define WM_SYSKEYDOWN      0x0104
#define WM_SYSKEYUP        0x0105
#define WM_SYSCHAR         0x0106
#define WM_SYSDEADCHAR     0x0107
#define WM_KEYLAST         0x0108
#define WM_INITDIALOG      0x0110
// wParam is the control or menu id. For a control, the low word of lParam is its window and the
// high word the notification code, unlike the 32-bit system, which packs the code into wParam.
#define WM_COMMAND         0x0111
#define WM_SYSCOMMAND      0x0112
// wParam is the timer's id. Timer messages have low priority and do not pile up in the queue, so
// measure time with timeGetTime instead of counting them.
#define WM_TIMER           0x0113
#define WM_HSCROLL         0x0114
#define WM_VSCROLL         0x0115
#define WM_INITMENU        0x0116
#define WM_INITMENUPOPUP   0x0117
#define WM_MENUSELECT      0x011F
#define WM_ENTERIDLE       0x0121
// wParam is the control's HDC, and the low word of lParam is the control's window. The answer is
// the brush for the background, so it has to outlive the message.
#define WM_CTLCOLOR        0x0019
// The bounds for a message filter on the client-area mouse messages, 0x0200 to 0x0209. The WM_NC
// mouse messages, from 0x00A0, fall outside them.
#define WM_MOUSEFIRST      0x0200
#define WM_MOUSEMOVE       0x0200
#define WM_LBUTTONDOWN     0x0201
#define WM_LBUTTONUP       0x0202
#define WM_LBUTTONDBLCLK   0x0203
#define WM_RBUTTONDOWN     0x0204
#define WM_RBUTTONUP       0x0205
#define WM_RBUTTONDBLCLK   0x0206
#define WM_MBUTTONDOWN     0x0207
#define WM_MBUTTONUP       0x0208
#define WM_MBUTTONDBLCLK   0x0209
#define WM_MOUSELAST       0x0209
// Control messages reuse the numbers from here on: BM_GETCHECK, STM_SETICON, EM_GETSEL and
// DM_GETDEFID are the same 0x0400. The receiving window's class decides the meaning, so sending
// one to the wrong kind of control asks for something else.
#define WM_USER            0x0400

// Registered messages take numbers in this range.
#define REGISTERED_MESSAGE_FIRST 0xC000
// These numbers come from RegisterWindowMessage at run time, so they are compared with a variable
// and cannot be case labels.
#define REGISTERED_MESSAGE_LAST  0xFFFF

// WM_ACTIVATE wParam.
#define WA_INACTIVE    0
#define WA_ACTIVE      1
#define WA_CLICKACTIVE 2

// Mouse key state in wParam of mouse messages.
#define MK_LBUTTON 0x0001
// These are bits: the left button with Shift is 0x0001 | 0x0004 = 0x0005. Test with &, not ==.
#define MK_RBUTTON 0x0002
#define MK_SHIFT   0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// WM_SYSCOMMAND codes.
#define SC_SIZE        0xF000
// The codes leave their low four bits at zero because the system uses those bits in wParam. Mask
// before comparing: 0xF142 & 0xFFF0 is 0xF140, SC_SCREENSAVE.
#define SC_MOVE        0xF010
#define SC_MINIMIZE    0xF020
#define SC_MAXIMIZE    0xF030
#define SC_NEXTWINDOW  0xF040
#define SC_PREVWINDOW  0xF050
#define SC_CLOSE       0xF060
#define SC_VSCROLL     0xF070
#define SC_HSCROLL     0xF080
#define SC_MOUSEMENU   0xF090
#define SC_KEYMENU     0xF100
#define SC_ARRANGE     0xF110
#define SC_RESTORE     0xF120
#define SC_TASKLIST    0xF130
#define SC_SCREENSAVE  0xF140
#define SC_HOTKEY      0xF150

// Window styles.
#define WS_OVERLAPPED   0x00000000L
// The top bit. GetWindowLong returns a signed LONG, so a popup's style reads as a negative number;
// test it with & and not by size.
#define WS_POPUP        0x80000000L
#define WS_CHILD        0x40000000L
#define WS_MINIMIZE     0x20000000L
#define WS_VISIBLE      0x10000000L
#define WS_DISABLED     0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE     0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME together. A window with a plain border already makes style &
// WS_CAPTION nonzero, so compare the masked value with WS_CAPTION.
#define WS_CAPTION      0x00C00000L
#define WS_BORDER       0x00800000L
#define WS_DLGFRAME     0x00400000L
#define WS_VSCROLL      0x00200000L
#define WS_HSCROLL      0x00100000L
#define WS_SYSMENU      0x00080000L
#define WS_THICKFRAME   0x00040000L
// Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. The first pair
// applies to controls in a dialog, the second to windows with a caption.
#define WS_GROUP        0x00020000L
#define WS_TABSTOP      0x00010000L
#define WS_MINIMIZEBOX  0x00020000L
#define WS_MAXIMIZEBOX  0x00010000L
// Comes to 0x00CF0000. WS_VISIBLE is not part of it, so TinyMain adds that bit to have its window
// shown.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW  (WS_POPUP | WS_BORDER | WS_SYSMENU)

// The extended styles go in CreateWindowEx's first argument; CreateWindow has no place for them.
// Their values overlap the low style bits, so the two sets must not be mixed.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST       0x00000008L
#define WS_EX_ACCEPTFILES   0x00000010L
#define WS_EX_TRANSPARENT   0x00000020L

// Class styles.
#define CS_VREDRAW         0x0001
// With CS_VREDRAW, 0x0003: a change of either dimension then repaints the whole client area, not
// just the uncovered part.
#define CS_HREDRAW         0x0002
#define CS_KEYCVTWINDOW    0x0004
// Without this bit the second press of a double click arrives as another WM_LBUTTONDOWN, and no
// WM_LBUTTONDBLCLK is sent.
#define CS_DBLCLKS         0x0008
#define CS_OWNDC           0x0020
#define CS_CLASSDC         0x0040
#define CS_PARENTDC        0x0080
#define CS_NOKEYCVT        0x0100
#define CS_NOCLOSE         0x0200
#define CS_SAVEBITS        0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS     0x4000

// The cast makes this -32768. Left as a host int, 0x8000 would be 32768 and would not equal an INT
// argument holding the same bits.
#define CW_USEDEFAULT ((INT)0x8000)

// ShowWindow commands.
#define SW_HIDE            0
#define SW_SHOWNORMAL      1
#define SW_NORMAL          1
#define SW_SHOWMINIMIZED   2
#define SW_SHOWMAXIMIZED   3
#define SW_SHOWNOACTIVATE  4
#define SW_SHOW            5
#define SW_MINIMIZE        6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA          8
#define SW_RESTORE         9

// Window words and longs.
#define GWL_WNDPROC    (-4)
// Negative indexes name the system's own fields; indexes from 0 up are byte offsets into the
// cbWndExtra bytes. GWW_ values belong with the Word calls and GWL_ values with the Long calls.
#define GWW_HINSTANCE  (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID         (-12)
#define GWL_STYLE      (-16)
#define GWL_EXSTYLE    (-20)

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST  1
#define GW_HWNDNEXT  2
#define GW_HWNDPREV  3
#define GW_OWNER     4
#define GW_CHILD     5

// GetMessage fills this record; TranslateMessage and DispatchMessage then read it through a const
// pointer. After the loop its wParam still holds the exit code.
typedef struct tagMSG {
    HWND   hwnd;
    UINT   message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD  time;
    // In screen coordinates, whereas lParam of a client-area mouse message holds client
    // coordinates.
    POINT  pt;
} MSG, *LPMSG;

// Clear the whole record before filling it, as TinyMain does with wc{}, so that unused fields hold
// 0 and not leftover values.
typedef struct tagWNDCLASS {
    UINT      style;
    WNDPROC   lpfnWndProc;
    INT       cbClsExtra;
    // Counted in bytes, so two WORDs of private data need 4 and sit at offsets 0 and 2.
    INT       cbWndExtra;
    HINSTANCE hInstance;
    HICON     hIcon;
    HCURSOR   hCursor;
    // Either a brush or a system colour index plus 1, such as COLOR_WINDOW + 1 = 6. The 1 is added
    // because COLOR_SCROLLBAR is 0, which would mean no brush.
    HBRUSH    hbrBackground;
    LPCSTR    lpszMenuName;
    LPCSTR    lpszClassName;
} WNDCLASS, *LPWNDCLASS;

// What WM_CREATE and WM_NCCREATE carry: lParam is FarAddress() of this.
typedef struct tagCREATESTRUCT {
    // A full host pointer, so it can be used directly once FarPointer has turned lParam back into
    // this record.
    LPVOID    lpCreateParams;
    HINSTANCE hInstance;
    HMENU     hMenu;
    HWND      hwndParent;
    // The sizes and positions stand in the reverse order of CreateWindow's arguments, so set or
    // read them by name.
    INT       cy;
    INT       cx;
    INT       y;
    INT       x;
    LONG      style;
    LPCSTR    lpszName;
    LPCSTR    lpszClass;
    DWORD     dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

// BeginPaint fills it and EndPaint needs the same record back, so keep it unchanged between the
// two.
typedef struct tagPAINTSTRUCT {
    HDC  hdc;
    // Nonzero when the background was not erased and the program still has to do it.
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// Classes and windows.
ATOM  RegisterClass(const WNDCLASS* wc);
BOOL  UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL  GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc);
INT   GetClassName(HWND hwnd, LPSTR buffer, INT size);
// WM_CREATE is handled inside this call, before the caller has the handle. Code reached from that
// message must use its hwnd argument, not a variable the result will be stored in.
HWND  CreateWindow(LPCSTR className, LPCSTR title, DWORD style, INT x, INT y, INT width, INT height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND  CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, INT x, INT y,
                     INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// WM_DESTROY is handled before this returns, so in TinyWndProc the quit request is already made by
// then. The handle must not be used afterwards.
BOOL  DestroyWindow(HWND hwnd);
BOOL  IsWindow(HWND hwnd);
// The result tells whether the window was visible before, not whether the call worked.
BOOL  ShowWindow(HWND hwnd, INT command);
BOOL  IsWindowVisible(HWND hwnd);
BOOL  EnableWindow(HWND hwnd, BOOL enable);
BOOL  IsWindowEnabled(HWND hwnd);
WORD  GetWindowWord(HWND hwnd, INT index);
WORD  SetWindowWord(HWND hwnd, INT index, WORD value);
LONG  GetWindowLong(HWND hwnd, INT index);
// A LONG cannot hold a 64-bit host pointer; FarAddress gives a 32-bit value that fits, and
// FarPointer reverses it.
LONG  SetWindowLong(HWND hwnd, INT index, LONG value);
HWND  GetParent(HWND hwnd);
HWND  GetWindow(HWND hwnd, UINT relation);
BOOL  IsChild(HWND parent, HWND hwnd);
HWND  GetDesktopWindow(void);
HWND  WindowFromPoint(POINT pt);
void  GetWindowRect(HWND hwnd, LPRECT rect);
// left and top are 0 here, so right and bottom are the width and height. GetWindowRect gives
// screen coordinates instead.
void  GetClientRect(HWND hwnd, LPRECT rect);
void  ScreenToClient(HWND hwnd, LPPOINT pt);
void  ClientToScreen(HWND hwnd, LPPOINT pt);
// Takes a width and a height, not a right and bottom edge: for a RECT pass right - left and bottom
// - top.
BOOL  MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint);
BOOL  BringWindowToTop(HWND hwnd);
void  SetWindowText(HWND hwnd, LPCSTR text);
INT   GetWindowText(HWND hwnd, LPSTR buffer, INT size);
// The terminator is not counted, so a buffer for GetWindowText needs one byte more.
INT   GetWindowTextLength(HWND hwnd);

// Messages.
BOOL    PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the window procedure and waits for its answer, while PostMessage queues the message and
// returns. A pointer to a local variable therefore suits this call but would be stale by the time
// a posted message is handled.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Waits until a message arrives. A first and last of 0 set no filter, as in TinyMain.
BOOL    GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE   0x0001
#define PM_NOYIELD  0x0002
// Does not wait, and its result says merely whether a message was found. A loop built on it has to
// look for WM_QUIT in msg itself.
BOOL    PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags);
// Queues a WM_CHAR behind the key message and leaves msg unchanged. Call it before
// DispatchMessage; without it an edit control gets keys but no characters.
BOOL    TranslateMessage(const MSG* msg);
LONG    DispatchMessage(const MSG* msg);
// Records the request and returns at once. The program goes on until its loop next reaches
// GetMessage and finds the quit.
void    PostQuitMessage(INT exitCode);
BOOL    WaitMessage(void);
DWORD   GetMessagePos(void);
LONG    GetMessageTime(void);
UINT    RegisterWindowMessage(LPCSTR name);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Used when a window's procedure has been replaced: the new one hands on what it does not handle
// to the old one.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL    InSendMessage(void);

// Timers.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC timerProc);
// Pass the same window and id as when setting the timer. The interval is a UINT of milliseconds,
// so one timer can wait about 65.5 seconds at most.
BOOL KillTimer(HWND hwnd, UINT id);

// Painting.
void InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
void ValidateRect(HWND hwnd, LPCRECT rect);
// Sends WM_PAINT straight to the window procedure if some area is invalid, without waiting for the
// queue to empty.
void UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Marks the invalid area as drawn. A WM_PAINT handler that skips this without calling
// DefWindowProc gets the message again and again.
HDC  BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC  GetDC(HWND hwnd);
HDC  GetWindowDC(HWND hwnd);
// Belongs to GetDC and GetWindowDC; a context from BeginPaint goes back through EndPaint, one from
// CreateCompatibleDC through DeleteDC.
INT  ReleaseDC(HWND hwnd, HDC hdc);

// Rectangles.
void SetRect(LPRECT rect, INT left, INT top, INT right, INT bottom);
void SetRectEmpty(LPRECT rect);
void CopyRect(LPRECT dst, LPCRECT src);
BOOL IsRectEmpty(LPCRECT rect);
// The right and bottom edges are outside: {0, 0, 10, 10} contains (9, 9) but not (10, 10).
BOOL PtInRect(LPCRECT rect, POINT pt);
void OffsetRect(LPRECT rect, INT dx, INT dy);
// Moves both opposite sides, so the size changes by twice the amount: {10, 10, 20, 20} with 2, 2
// becomes {8, 8, 22, 22}. Negative values shrink it.
void InflateRect(LPRECT rect, INT dx, INT dy);
// Without an overlap the result is 0 and dst becomes empty. Rectangles that just share an edge do
// not overlap.
BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b);
BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b);
BOOL EqualRect(LPCRECT a, LPCRECT b);

// Cursor and mouse.
#define IDC_ARROW    MAKEINTRESOURCE(32512)
// Cursor and icon ids share numbers: 32513 is this and also IDI_HAND. The loading call decides
// which is meant; system shapes take an instance of 0.
#define IDC_IBEAM    MAKEINTRESOURCE(32513)
#define IDC_WAIT     MAKEINTRESOURCE(32514)
#define IDC_CROSS    MAKEINTRESOURCE(32515)
#define IDC_UPARROW  MAKEINTRESOURCE(32516)
void    GetCursorPos(LPPOINT pt);
void    SetCursorPos(INT x, INT y);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// Changes a counter, and the pointer shows while it is 0 or more. Two hides therefore need two
// shows.
INT     ShowCursor(BOOL show);
HWND    SetCapture(HWND hwnd);
void    ReleaseCapture(void);
HWND    GetCapture(void);

// Focus and activation.
HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
HWND GetActiveWindow(void);
HWND SetActiveWindow(HWND hwnd);

// Keyboard.
#define VK_LBUTTON  0x01
// Letter and digit keys have no names here: their codes are the characters 'A' to 'Z' and '0' to
// '9', so test a letter key against the capital.
#define VK_RBUTTON  0x02
#define VK_CANCEL   0x03
#define VK_MBUTTON  0x04
#define VK_BACK     0x08
#define VK_TAB      0x09
#define VK_CLEAR    0x0C
#define VK_RETURN   0x0D
#define VK_SHIFT    0x10
#define VK_CONTROL  0x11
#define VK_MENU     0x12
#define VK_PAUSE    0x13
#define VK_CAPITAL  0x14
#define VK_ESCAPE   0x1B
#define VK_SPACE    0x20
#define VK_PRIOR    0x21
#define VK_NEXT     0x22
#define VK_END      0x23
#define VK_HOME     0x24
#define VK_LEFT     0x25
#define VK_UP       0x26
#define VK_RIGHT    0x27
#define VK_DOWN     0x28
#define VK_SELECT   0x29
#define VK_PRINT    0x2A
#define VK_EXECUTE  0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT   0x2D
#define VK_DELETE   0x2E
#define VK_HELP     0x2F
#define VK_NUMPAD0  0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD      0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL  0x6E
#define VK_DIVIDE   0x6F
#define VK_F1       0x70
#define VK_F2       0x71
#define VK_F3       0x72
#define VK_F4       0x73
#define VK_F5       0x74
#define VK_F6       0x75
#define VK_F7       0x76
#define VK_F8       0x77
#define VK_F9       0x78
#define VK_F10      0x79
#define VK_F11      0x7A
#define VK_F12      0x7B
#define VK_NUMLOCK  0x90
#define VK_SCROLL   0x91
// The top bit means the key is down, which makes the INT negative; the lowest bit is the toggle
// state of keys such as VK_CAPITAL. It reflects the messages read so far, GetAsyncKeyState the
// present moment.
INT  GetKeyState(INT virtualKey);
INT  GetAsyncKeyState(INT virtualKey);

// System metrics.
#define SM_CXSCREEN     0
#define SM_CYSCREEN     1
#define SM_CXVSCROLL    2
#define SM_CYHSCROLL    3
#define SM_CYCAPTION    4
#define SM_CXBORDER     5
#define SM_CYBORDER     6
#define SM_CXDLGFRAME   7
#define SM_CYDLGFRAME   8
#define SM_CXICON       11
#define SM_CYICON       12
#define SM_CXCURSOR     13
#define SM_CYCURSOR     14
#define SM_CYMENU       15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_DEBUG        22
#define SM_SWAPBUTTON   23
#define SM_CXMIN        28
#define SM_CYMIN        29
#define SM_CXSIZE       30
#define SM_CYSIZE       31
#define SM_CXFRAME      32
#define SM_CYFRAME      33
#define SM_CXDOUBLECLK  36
#define SM_CYDOUBLECLK  37
#define SM_PENWINDOWS   41
#define SM_DBCSENABLED  42
INT GetSystemMetrics(INT index);

// System colours.
#define COLOR_SCROLLBAR           0
#define COLOR_BACKGROUND          1
#define COLOR_ACTIVECAPTION       2
#define COLOR_INACTIVECAPTION     3
#define COLOR_MENU                4
#define COLOR_WINDOW              5
#define COLOR_WINDOWFRAME         6
#define COLOR_MENUTEXT            7
#define COLOR_WINDOWTEXT          8
#define COLOR_CAPTIONTEXT         9
#define COLOR_ACTIVEBORDER        10
#define COLOR_INACTIVEBORDER      11
#define COLOR_APPWORKSPACE        12
#define COLOR_HIGHLIGHT           13
#define COLOR_HIGHLIGHTTEXT       14
#define COLOR_BTNFACE             15
#define COLOR_BTNSHADOW           16
#define COLOR_GRAYTEXT            17
#define COLOR_BTNTEXT             18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT        20
// A brush made from this colour keeps the old one when the user changes the scheme; rebuild it on
// WM_SYSCOLORCHANGE.
DWORD GetSysColor(INT index);

// Icons.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND        MAKEINTRESOURCE(32513)
#define IDI_QUESTION    MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK    MAKEINTRESOURCE(32516)
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
BOOL  DrawIcon(HDC hdc, INT x, INT y, HICON icon);

// Hooks.
#define WH_MSGFILTER   (-1)
#define WH_KEYBOARD    2
#define WH_GETMESSAGE  3
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU      2
#define MSGF_MOVE      3
#define MSGF_SIZE      4
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
// Returns the hook installed before, which the new hook hands on to
// DefHookProc by address.
FARPROC SetWindowsHook(INT hookId, FARPROC hookProc);
BOOL    UnhookWindowsHook(INT hookId, FARPROC hookProc);
// Takes the address of the variable that holds SetWindowsHook's result, so that variable must live
// as long as the hook.
DWORD   DefHookProc(INT code, WPARAM wParam, LPARAM lParam, FARPROC* nextHook);

// Dialogs.
#define IDOK     1
#define IDCANCEL 2
#define IDABORT  3
#define IDRETRY  4
#define IDIGNORE 5
#define IDYES    6
#define IDNO     7

#define DS_ABSALIGN   0x01L
#define DS_SYSMODAL   0x02L
#define DS_LOCALEDIT  0x20L
#define DS_SETFONT    0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG  0x100L

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// DM_GETDEFID answers with this in the high word and the id in the low word: for IDOK that is
// 0x534B0001. Check the high word before using the id.
#define DC_HASDEFID 0x534B

// A control joins these bits to answer WM_GETDLGCODE, telling the dialog which keys to leave to
// it.
#define DLGC_WANTARROWS     0x0001
#define DLGC_WANTTAB        0x0002
#define DLGC_WANTALLKEYS    0x0004
#define DLGC_WANTMESSAGE    0x0004
#define DLGC_HASSETSEL      0x0008
#define DLGC_DEFPUSHBUTTON  0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON    0x0040
#define DLGC_WANTCHARS      0x0080
#define DLGC_STATIC         0x0100
#define DLGC_BUTTON         0x2000

// A program's own dialog class adds its bytes to this in cbWndExtra, so its first private offset
// is 30; lower ones belong to the dialog manager.
#define DLGWINDOWEXTRA 30

// Runs its own message loop and returns the value given to EndDialog, or -1 when the dialog could
// not be made.
INT   DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc);
INT   DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc, LPARAM init);
// Returns at once, so the program's own loop has to offer messages to IsDialogMessage. End such a
// dialog with DestroyWindow, not EndDialog.
HWND  CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc);
void  EndDialog(HWND dialog, INT result);
HWND  GetDlgItem(HWND dialog, INT id);
INT   GetDlgCtrlID(HWND hwnd);
void  SetDlgItemText(HWND dialog, INT id, LPCSTR text);
INT   GetDlgItemText(HWND dialog, INT id, LPSTR buffer, INT size);
void  SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL isSigned);
// An empty or non-numeric text also gives 0; translated tells that apart from a typed 0.
UINT  GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL isSigned);
LONG  SendDlgItemMessage(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam);
void  CheckDlgButton(HWND dialog, INT id, UINT check);
UINT  IsDlgButtonChecked(HWND dialog, INT id);
// A nonzero result means the message is already dealt with; passing it on to TranslateMessage and
// DispatchMessage would handle it twice.
BOOL  IsDialogMessage(HWND dialog, LPMSG msg);
HWND  GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND  GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Converts in place from quarters of the base width and eighths of the base height: with a base of
// 8 by 16, x = 40 becomes 80 and y = 14 becomes 28.
void  MapDialogRect(HWND dialog, LPRECT rect);
LONG  GetDialogBaseUnits(void);

// Buttons.
#define BS_PUSHBUTTON      0x00L
// The kinds up to 0x0B are numbers in the low four bits, not flags. With BS_LEFTTEXT a
// BS_AUTOCHECKBOX is 0x23, and 0x23 & 0x0F gives 3 again.
#define BS_DEFPUSHBUTTON   0x01L
#define BS_CHECKBOX        0x02L
#define BS_AUTOCHECKBOX    0x03L
#define BS_RADIOBUTTON     0x04L
#define BS_3STATE          0x05L
#define BS_AUTO3STATE      0x06L
#define BS_GROUPBOX        0x07L
#define BS_USERBUTTON      0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW       0x0BL
#define BS_LEFTTEXT        0x20L
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED       0
#define BN_PAINT         1
#define BN_HILITE        2
#define BN_UNHILITE      3
#define BN_DISABLE       4
#define BN_DOUBLECLICKED 5

// Statics.
#define SS_LEFT       0x00L
// Numbers like the button kinds, so compare the masked value. SS_NOPREFIX is a real flag, which
// makes '&' appear as itself instead of underlining the next letter.
#define SS_CENTER     0x01L
#define SS_RIGHT      0x02L
#define SS_ICON       0x03L
#define SS_BLACKRECT  0x04L
#define SS_GRAYRECT   0x05L
#define SS_WHITERECT  0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME  0x08L
#define SS_WHITEFRAME 0x09L
#define SS_SIMPLE     0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_NOPREFIX   0x80L
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)

// Edits.
#define ES_LEFT        0x0000L
#define ES_CENTER      0x0001L
#define ES_RIGHT       0x0002L
#define ES_MULTILINE   0x0004L
#define ES_UPPERCASE   0x0008L
#define ES_LOWERCASE   0x0010L
#define ES_PASSWORD    0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL   0x0100L
#define ES_OEMCONVERT  0x0400L
#define ES_READONLY    0x0800L
#define EM_GETSEL      (WM_USER + 0)
// lParam packs the start in the low word and the end in the high word. MAKELPARAM(0, -1), which is
// 0xFFFF0000, selects the whole text.
#define EM_SETSEL      (WM_USER + 1)
#define EM_GETRECT     (WM_USER + 2)
#define EM_GETMODIFY   (WM_USER + 8)
#define EM_SETMODIFY   (WM_USER + 9)
#define EM_LIMITTEXT   (WM_USER + 21)
#define EM_SETPASSWORDCHAR (WM_USER + 28)
#define EN_SETFOCUS  0x0100
#define EN_KILLFOCUS 0x0200
// Sent after the new text is displayed, EN_UPDATE before. Setting the text from this handler
// raises it again, so such code needs a guard.
#define EN_CHANGE    0x0300
#define EN_UPDATE    0x0400
#define EN_ERRSPACE  0x0500
#define EN_MAXTEXT   0x0501
#define EN_HSCROLL   0x0601
#define EN_VSCROLL   0x0602

// Scroll codes (WM_VSCROLL, WM_HSCROLL wParam).
#define SB_LINEUP        0
#define SB_LINEDOWN      1
#define SB_PAGEUP        2
#define SB_PAGEDOWN      3
#define SB_THUMBPOSITION 4
// Arrives repeatedly while the thumb is dragged, SB_THUMBPOSITION once on release. For both, the
// low word of lParam is the position.
#define SB_THUMBTRACK    5
#define SB_TOP           6
#define SB_BOTTOM        7
#define SB_ENDSCROLL     8

// Message boxes.
#define MB_OK              0x0000
// A type combines one choice from each hex digit: MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is
// 0x0124. The button sets are numbers, so two of them must not be joined.
#define MB_OKCANCEL        0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL     0x0003
#define MB_YESNO           0x0004
#define MB_RETRYCANCEL     0x0005
#define MB_ICONHAND        0x0010
#define MB_ICONSTOP        MB_ICONHAND
#define MB_ICONQUESTION    0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK    0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1      0x0000
#define MB_DEFBUTTON2      0x0100
#define MB_APPLMODAL       0x0000
#define MB_SYSTEMMODAL     0x1000
#define MB_TASKMODAL       0x2000
// Returns the id of the chosen button, such as IDYES, after running its own message loop, so the
// program's window procedures can be called meanwhile.
INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

// Menus (the system menu of a window).
#define MF_ENABLED    0x0000
// MF_ENABLED is 0 and cannot be found with &; an item is enabled when neither this bit nor
// MF_DISABLED is set.
#define MF_GRAYED     0x0001
#define MF_DISABLED   0x0002
#define MF_BYCOMMAND  0x0000
// With this flag the item number is a place counted from 0; without it, a command id such as
// SC_CLOSE.
#define MF_BYPOSITION 0x0400
#define MF_STRING     0x0000
#define MF_SEPARATOR  0x0800
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL  EnableMenuItem(HMENU menu, UINT item, UINT flags);   // returns the previous state, -1 when absent
UINT  GetMenuState(HMENU menu, UINT item, UINT flags);
INT   GetMenuItemCount(HMENU menu);

// Help.
#define HELP_CONTEXT      0x0001
#define HELP_QUIT         0x0002
#define HELP_INDEX        0x0003
#define HELP_CONTENTS     0x0003
#define HELP_HELPONHELP   0x0004
#define HELP_SETINDEX     0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_KEY          0x0101
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data);

// The pen extension's registration flags.
#define RPA_DEFAULT 0x0001

// ===========================================================================
// GDI
// ===========================================================================
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
// The bytes lie with red lowest: RGB(0x40, 0x80, 0xCC) is 0x00CC8040, and the casts cut out 0x40,
// 0x80 and 0xCC again.
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

// Stock objects.
#define WHITE_BRUSH         0
#define LTGRAY_BRUSH        1
#define GRAY_BRUSH          2
#define DKGRAY_BRUSH        3
#define BLACK_BRUSH         4
// Fills nothing, so with it selected Rectangle draws just the outline.
#define NULL_BRUSH          5
#define HOLLOW_BRUSH        NULL_BRUSH
#define WHITE_PEN           6
#define BLACK_PEN           7
#define NULL_PEN            8
#define OEM_FIXED_FONT      10
#define ANSI_FIXED_FONT     11
#define ANSI_VAR_FONT       12
#define SYSTEM_FONT         13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE     15
#define SYSTEM_FIXED_FONT   16
HGDIOBJ GetStockObject(INT index);

// Pens and brushes.
#define PS_SOLID      0
#define PS_DASH       1
#define PS_DOT        2
#define PS_DASHDOT    3
#define PS_DASHDOTDOT 4
#define PS_NULL       5
#define PS_INSIDEFRAME 6
HBRUSH  CreateSolidBrush(COLORREF color);
HPEN    CreatePen(INT style, INT width, COLORREF color);
// Returns the object selected before. Keep it and select it back before deleting your own, because
// an object must not be deleted while a context uses it.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL    DeleteObject(HGDIOBJ object);
// The object's kind decides the record: BITMAP, LOGPEN or LOGBRUSH. Pass that record's sizeof,
// which can differ from the 16-bit size where it holds a host pointer.
INT     GetObject(HGDIOBJ object, INT size, LPVOID buffer);
BOOL    UnrealizeObject(HGDIOBJ object);

typedef struct tagBITMAP {
    INT   bmType;
    INT   bmWidth;
    INT   bmHeight;
    // Rows are padded to an even number of bytes: 20 pixels at 1 bit each need 3 bytes and take 4.
    INT   bmWidthBytes;
    BYTE  bmPlanes;
    BYTE  bmBitsPixel;
    void* bmBits;
} BITMAP, *LPBITMAP;

// The width is in lopnWidth.x; y is not used.
typedef struct tagLOGPEN { UINT lopnStyle; POINT lopnWidth; COLORREF lopnColor; } LOGPEN, *LPLOGPEN;
typedef struct tagLOGBRUSH { UINT lbStyle; COLORREF lbColor; INT lbHatch; } LOGBRUSH, *LPLOGBRUSH;

// Device contexts.
HDC  CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Pass a window's context, not a fresh memory context: that one holds a 1 by 1 monochrome bitmap,
// and the result would be monochrome too.
HBITMAP CreateCompatibleBitmap(HDC hdc, INT width, INT height);
HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
// Returns a level for RestoreDC, where -1 means the latest save.
INT  SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, INT saved);

// Mapping modes.
#define MM_TEXT        1
// From here to MM_TWIPS y grows upwards, so points below the origin have negative y, unlike
// MM_TEXT.
#define MM_LOMETRIC    2
#define MM_HIMETRIC    3
#define MM_LOENGLISH   4
#define MM_HIENGLISH   5
#define MM_TWIPS       6
#define MM_ISOTROPIC   7
#define MM_ANISOTROPIC 8
INT   SetMapMode(HDC hdc, INT mode);
INT   GetMapMode(HDC hdc);
DWORD SetWindowOrg(HDC hdc, INT x, INT y);
// Together with the viewport extent this sets the scale in MM_ISOTROPIC and MM_ANISOTROPIC: with a
// window extent of 100 and a viewport extent of 320, x = 50 lands at 160 from the origin. In
// MM_ISOTROPIC set this one first, since the viewport is adjusted to it.
DWORD SetWindowExt(HDC hdc, INT x, INT y);
DWORD SetViewportOrg(HDC hdc, INT x, INT y);
DWORD SetViewportExt(HDC hdc, INT x, INT y);
DWORD GetWindowOrg(HDC hdc);
DWORD GetWindowExt(HDC hdc);
DWORD GetViewportOrg(HDC hdc);
DWORD GetViewportExt(HDC hdc);
BOOL  DPtoLP(HDC hdc, LPPOINT points, INT count);
BOOL  LPtoDP(HDC hdc, LPPOINT points, INT count);

// Drawing.
INT   FillRect(HDC hdc, LPCRECT rect, HBRUSH brush);
INT   FrameRect(HDC hdc, LPCRECT rect, HBRUSH brush);
// Doing this twice with the same rectangle restores the picture.
void  InvertRect(HDC hdc, LPCRECT rect);
BOOL  Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom);
DWORD MoveTo(HDC hdc, INT x, INT y);
// The end point itself is not drawn: from (0, 0) to (10, 0) the pixels 0 to 9 are set. The current
// position moves to the end point.
BOOL  LineTo(HDC hdc, INT x, INT y);
// Closes the figure from the last point to the first and fills it, while Polyline does neither.
BOOL  Polygon(HDC hdc, const POINT* points, INT count);
BOOL  Polyline(HDC hdc, const POINT* points, INT count);
COLORREF SetPixel(HDC hdc, INT x, INT y, COLORREF color);
COLORREF GetPixel(HDC hdc, INT x, INT y);
#define ALTERNATE 1
#define WINDING   2
INT   SetPolyFillMode(HDC hdc, INT mode);

// Raster operations.
#define SRCCOPY     0x00CC0020L
// The third and fourth hex digits are the operation's truth table, with source 0xCC and
// destination 0xAA: 0xCC | 0xAA is 0xEE here, and 0xCC & 0xAA is 0x88 in SRCAND.
#define SRCPAINT    0x00EE0086L
#define SRCAND      0x008800C6L
#define SRCINVERT   0x00660046L
#define SRCERASE    0x00440328L
#define NOTSRCCOPY  0x00330008L
#define NOTSRCERASE 0x001100A6L
#define MERGECOPY   0x00C000CAL
#define MERGEPAINT  0x00BB0226L
#define PATCOPY     0x00F00021L
#define PATPAINT    0x00FB0A09L
#define PATINVERT   0x005A0049L
#define DSTINVERT   0x00550009L
#define BLACKNESS   0x00000042L
#define WHITENESS   0x00FF0062L
BOOL BitBlt(HDC dst, INT x, INT y, INT width, INT height, HDC src, INT xSrc, INT ySrc, DWORD rop);
// Has no source context, so it suits operations that use none, such as PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS and WHITENESS.
BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop);

// Text.
#define TRANSPARENT 1
#define OPAQUE      2
typedef struct tagTEXTMETRIC {
    // Ascent plus descent. Successive lines of text are tmHeight + tmExternalLeading apart.
    INT  tmHeight;
    INT  tmAscent;
    INT  tmDescent;
    INT  tmInternalLeading;
    INT  tmExternalLeading;
    INT  tmAveCharWidth;
    INT  tmMaxCharWidth;
    INT  tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    INT  tmOverhang;
    INT  tmDigitizedAspectX;
    INT  tmDigitizedAspectY;
} TEXTMETRIC, *LPTEXTMETRIC;
// Draws count characters and does not look for a terminator, so part of a longer string can be
// passed.
BOOL     TextOut(HDC hdc, INT x, INT y, LPCSTR text, INT count);
DWORD    GetTextExtent(HDC hdc, LPCSTR text, INT count);   // width low word, height high word
BOOL     GetTextMetrics(HDC hdc, LPTEXTMETRIC tm);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
INT      SetBkMode(HDC hdc, INT mode);
INT      GetBkMode(HDC hdc);
#define DT_TOP        0x0000
#define DT_LEFT       0x0000
#define DT_CENTER     0x0001
#define DT_RIGHT      0x0002
// This and DT_BOTTOM take effect together with DT_SINGLELINE.
#define DT_VCENTER    0x0004
#define DT_BOTTOM     0x0008
#define DT_WORDBREAK  0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP     0x0100
// Draws nothing and changes rect to fit the text, so pass a copy if the original is still needed.
#define DT_CALCRECT   0x0400
#define DT_NOPREFIX   0x0800
// A count of -1 means the text is terminated. The result is the height of the text.
INT DrawText(HDC hdc, LPCSTR text, INT count, LPRECT rect, UINT format);
