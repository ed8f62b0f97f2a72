#pragma once

// Identifiers of the Win32 window's resources and child windows. Included by
// the resource script (vobix_viewer.rc) as well, so plain #defines only.

#define IDR_MAINFRAME 128
#define IDB_TOOLBAR_16 201
#define IDB_TOOLBAR_24 202
#define IDB_TOOLBAR_32 203

#define IDC_USER_COMBO 1000
#define IDC_USER_LABEL 1003
#define ID_INDICATOR_NOTE 101

#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_REBAR 0xE804
#define AFX_IDW_DIALOGBAR 0xE805

#define IDD_ABOUTBOX 100
#define IDD_HELP 137
#define IDC_VISIT_WEB 1009
#define IDC_HELP_TEXT 1011
#define IDC_ABOUT_NOTICE 1012
#define IDC_ABOUT_INVITATION 1013
