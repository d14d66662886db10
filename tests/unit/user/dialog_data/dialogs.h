// Ids of dialog_data/dialogs.rc.
#pragma once
#define IDD_ADD 100
#define IDD_EX 101
#define IDD_BADCLASS 102
#define IDD_NOFAIL 103
#define IDD_KEYS 104
#define IDD_BARE 105
#define IDD_SYSFONT 106
// Loaded by the icon control test with a null module handle.
#define IDI_TEST 200
