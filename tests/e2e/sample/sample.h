// Resource and command ids of the end-to-end sample program.
#pragma once

#define IDM_BAR 100
#define IDD_CHOICE 200
#define IDC_ENABLE 201
#define ID_OPEN_DIALOG 1001
#define ID_TOGGLE 1101
#define ID_ASK 1102
#define ID_QUIT 1103
#define ID_CONTEXT 1201
