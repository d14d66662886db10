// Ids of the test script.
#define IDS_HELLO 1
#define IDS_LONG 17
#define IDS_EMPTY 18
#define IDS_WIDE 40
#define IDR_BLOB 200
#define IDR_PNG 131
#define IDR_ICON 128
#define IDB_ONE 187
