// Ids of the common controls' test resources (controls.rc).
#pragma once
#define IDB_MARKS 187
#define IDD_FIELDS 300
#define IDD_PICKER 301
