/* Resource ids shared by linkhora.rc and the program code. Plain #defines
   only, so both the C++ compiler and windres can read this file. */
#ifndef LINKHORA_RESOURCE_H
#define LINKHORA_RESOURCE_H

/* Program icon; also stored under the name "MAINICON". */
#define IDI_APP 1

/* Tray: the frowning face shown while offline, and the smiling faces of the
   31 animation frames. The frames only differ while the eye winks, so each
   face is stored once and IDI_TRAY_FRAMES lists the face of every frame. */
#define IDI_TRAY_STATIC 100
#define IDI_TRAY_OPEN 200
#define IDI_TRAY_HALF 201
#define IDI_TRAY_NEARLY 202
#define IDI_TRAY_CLOSED 203
#define IDI_TRAY_FRAME_COUNT 31
#define IDI_TRAY_FRAMES                                                                            \
  {                                                                                                \
    IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN,      \
        IDI_TRAY_OPEN, IDI_TRAY_HALF, IDI_TRAY_NEARLY, IDI_TRAY_CLOSED, IDI_TRAY_CLOSED,           \
        IDI_TRAY_NEARLY, IDI_TRAY_HALF, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, \
        IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN,  \
        IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN, IDI_TRAY_OPEN,  \
        IDI_TRAY_OPEN, IDI_TRAY_OPEN                                                               \
  }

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
