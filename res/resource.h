/* Resource ids shared by linkhora.rc and the program code. Plain #defines
   only, so both the C++ compiler and windres can read this file. */
#ifndef LINKHORA_RESOURCE_H
#define LINKHORA_RESOURCE_H

/* Program icon; also stored under the name "MAINICON". */
#define IDI_APP 1

/* Tray: the frowning face shown while offline, and the 31 animation frames
   (IDI_TRAY_FRAME0 + n is frame n). */
#define IDI_TRAY_STATIC 100
#define IDI_TRAY_FRAME0 200
#define IDI_TRAY_FRAME1 201
#define IDI_TRAY_FRAME2 202
#define IDI_TRAY_FRAME3 203
#define IDI_TRAY_FRAME4 204
#define IDI_TRAY_FRAME5 205
#define IDI_TRAY_FRAME6 206
#define IDI_TRAY_FRAME7 207
#define IDI_TRAY_FRAME8 208
#define IDI_TRAY_FRAME9 209
#define IDI_TRAY_FRAME10 210
#define IDI_TRAY_FRAME11 211
#define IDI_TRAY_FRAME12 212
#define IDI_TRAY_FRAME13 213
#define IDI_TRAY_FRAME14 214
#define IDI_TRAY_FRAME15 215
#define IDI_TRAY_FRAME16 216
#define IDI_TRAY_FRAME17 217
#define IDI_TRAY_FRAME18 218
#define IDI_TRAY_FRAME19 219
#define IDI_TRAY_FRAME20 220
#define IDI_TRAY_FRAME21 221
#define IDI_TRAY_FRAME22 222
#define IDI_TRAY_FRAME23 223
#define IDI_TRAY_FRAME24 224
#define IDI_TRAY_FRAME25 225
#define IDI_TRAY_FRAME26 226
#define IDI_TRAY_FRAME27 227
#define IDI_TRAY_FRAME28 228
#define IDI_TRAY_FRAME29 229
#define IDI_TRAY_FRAME30 230
#define IDI_TRAY_FRAME_COUNT 31
#define IDI_TRAY_FRAME(n) (IDI_TRAY_FRAME0 + (n))

/* Button pictures. Each bitmap's bottom-left pixel gives its transparent
   colour (clFuchsia, RGB 255,0,255). The two button bitmaps hold 16x16
   pictures side by side: normal, then disabled. */
#define IDB_ARROW_LEFT 300
#define IDB_ARROW_RIGHT 301
#define IDB_BTN_ANALIZAR 310
#define IDB_BTN_UNITS 311
/* The same pictures drawn at 150% (id + 1000) and 200% (id + 2000). */
#define IDB_ARROW_LEFT_150 1300
#define IDB_ARROW_RIGHT_150 1301
#define IDB_BTN_ANALIZAR_150 1310
#define IDB_BTN_UNITS_150 1311
#define IDB_ARROW_LEFT_200 2300
#define IDB_ARROW_RIGHT_200 2301
#define IDB_BTN_ANALIZAR_200 2310
#define IDB_BTN_UNITS_200 2311

#endif
