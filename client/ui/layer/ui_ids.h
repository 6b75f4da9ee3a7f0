// Every window, gadget, menu and popup number of the program, each named once. DO NOT CHANGE
// NUMERIC VALUES: the event tables, the menu commands and the settings code dispatch on them.
// A gadget or menu item's wx id is kWxIdBase + its number.
#pragma once

#include "session/session_window.h"

#include <wx/defs.h>

namespace korvane::ui {

// Clears wx's own ids (up to wxID_HIGHEST) so that number 0 has a wx id of its own.
inline constexpr int kWxIdBase = 10000;
// The build fails unless wxID_HIGHEST is below the base, so wxIdOf(0) = 10000 can never equal one
// of wx's own ids.
static_assert(kWxIdBase > wxID_HIGHEST);

// For example, kPlayerList 11 gets wx id 10011, and the highest server button 65535 gets 75535,
// which still fits in an int. It is constexpr so it can be used in compile-time tables.
constexpr int wxIdOf(int number) { return kWxIdBase + number; }
// Inverse of wxIdOf. An id below kWxIdBase gives a negative number; numberOf in
// window_registry.cpp and the popup hook in ui_hooks.cpp turn that into -1 ("not ours").
constexpr int numberOfWxId(int wxId) { return wxId - kWxIdBase; }

// --- Windows ---
inline constexpr int kMainWindow = 0;
// Window numbers index the registry's arrays directly, so they must stay dense from 0 up to
// kWindowCount - 1.
inline constexpr int kBanPlayerWindow = 1;
inline constexpr int kAboutWindow = 2;
inline constexpr int kQuickConnectWindow = 3;
inline constexpr int kServerManagerWindow = 4;
inline constexpr int kKickPlayerWindow = 5;
inline constexpr int kAddBanWindow = 6;
inline constexpr int kFirstRunWindow = 7;
inline constexpr int kSettingsWindow = 8;
inline constexpr int kTriggerWindow = 9; // owned by the Settings window
// Sizes the registry's windows and open arrays, and validWindowNumber rejects any number at or
// above it. A new window number needs this raised, or every lookup for that window returns null.
inline constexpr int kWindowCount = 10;

// Ties these numbers to the session layer's copies, so changing one side without the other fails
// the build instead of sending jobs to the wrong window.
static_assert(kQuickConnectWindow == session::kQuickConnectWindow);
static_assert(kServerManagerWindow == session::kServerManagerWindow);

// --- Gadgets of window 0 ---
inline constexpr int kRebar = 5;              // top panel holding the toolbar rows
inline constexpr int kServersToolbar = 7;     // saved-servers toolbar
inline constexpr int kMainToolbar = 9;        // donation button
inline constexpr int kUpperPanel = 10;
// The wx id is wxIdOf(11) = 10011, which is what FindWindow searches for and what control events
// carry back to dispatch.
inline constexpr int kPlayerList = 11;        // PlayerListView
inline constexpr int kBanList = 12;           // BanListView
inline constexpr int kLowerPanel = 13;
inline constexpr int kSplitter = 14;
inline constexpr int kLogView = 15;           // LogView
inline constexpr int kDatabaseList = 73;      // DatabaseView
inline constexpr int kDatabaseSearchField = 75;
inline constexpr int kDatabaseSearchText = 76;
inline constexpr int kExactMatch = 77;
// Gadget numbers skip some values. 74, 80, 85 and 96 are taken by popup menu numbers below, not by
// gadgets.
inline constexpr int kMissionList = 79;       // MissionListView
inline constexpr int kCommandBox = 81;        // CommandBox
inline constexpr int kStatusBar = 82;
inline constexpr int kUpperTabBar = 87;
inline constexpr int kPlayersPage = 88;
inline constexpr int kBansPage = 89;
inline constexpr int kMissionsPage = 90;
inline constexpr int kDatabasePage = 91;
inline constexpr int kBusyAnimation = 92;
inline constexpr int kTrayIcon = 93;
inline constexpr int kLowerTabBar = 94;
inline constexpr int kChatView = 95;          // ChatView
inline constexpr int kLoadBansButton = 97;
inline constexpr int kAutoscroll = 99;
inline constexpr int kAdminList = 100;        // AdminListView
inline constexpr int kScriptView = 101;       // ScriptView
inline constexpr int kBanSearchField = 104;
inline constexpr int kBanSearchText = 105;
inline constexpr int kFindNext = 106;
// The update bar and its parts run from 149 to 155, above every other gadget number of window 0.
inline constexpr int kUpdateBar = 149;        // UpdateBar
inline constexpr int kHostingPage = 150;
inline constexpr int kArmaReforgerBanner = 151;
inline constexpr int kDayzBanner = 152;
inline constexpr int kArma3Banner = 153;
// The update bar's link and close image: numbers of this program's own, past every table's.
inline constexpr int kUpdateBarLink = 154;
// Highest gadget number in the table; the next free gadget number is 156.
inline constexpr int kUpdateBarClose = 155;

// --- Gadgets of the dialogs ---
// Window 1, Ban Player.
inline constexpr int kBanPlayerReasonLabel = 25;
// The Ban Player gadgets run from 25 to 33, with no other gadget between them.
inline constexpr int kBanPlayerReason = 26;
inline constexpr int kBanPlayerPermanent = 27;
inline constexpr int kBanPlayerFor = 28;
inline constexpr int kBanPlayerDays = 29;
inline constexpr int kBanPlayerDaysLabel = 30;
inline constexpr int kBanPlayerSeparator = 31;
inline constexpr int kBanPlayerButton = 32;
inline constexpr int kBanPlayerCancel = 33;
// Window 2, About.
inline constexpr int kAboutOk = 34;
// Window 3, Quick Connect.
inline constexpr int kQuickConnectPortLabel = 35;
inline constexpr int kQuickConnectHostLabel = 36;
inline constexpr int kQuickConnectPasswordLabel = 37;
inline constexpr int kQuickConnectHost = 38;
inline constexpr int kQuickConnectPort = 39;
inline constexpr int kQuickConnectPassword = 40;
inline constexpr int kQuickConnectSeparator = 41;
inline constexpr int kQuickConnectConnect = 42;
inline constexpr int kQuickConnectCancel = 43;
// Window 4, Server Manager.
inline constexpr int kServerManagerList = 45;
inline constexpr int kServerManagerDescriptionLabel = 47;
inline constexpr int kServerManagerHostLabel = 48;
inline constexpr int kServerManagerPortLabel = 49;
inline constexpr int kServerManagerDescription = 51;
inline constexpr int kServerManagerHost = 52;
inline constexpr int kServerManagerPort = 53;
inline constexpr int kServerManagerPassword = 54;
inline constexpr int kServerManagerAdd = 55;
inline constexpr int kServerManagerSave = 56;
// wx id 10107; its number is also used by no menu item, since the fixed menu numbers end at 67.
inline constexpr int kServerManagerConnect = 107;
inline constexpr int kServerManagerRemove = 108;
// Window 5, Kick Player.
inline constexpr int kKickReasonLabel = 57;
inline constexpr int kKickButton = 58;
inline constexpr int kKickCancel = 59;
inline constexpr int kKickSeparator = 60;
inline constexpr int kKickReason = 61;
// Window 6, Add Ban.
inline constexpr int kAddBanReasonLabel = 62;
inline constexpr int kAddBanReason = 63;
inline constexpr int kAddBanPermanent = 64;
inline constexpr int kAddBanFor = 65;
inline constexpr int kAddBanDaysLabel = 66;
inline constexpr int kAddBanButton = 67;
inline constexpr int kAddBanCancel = 68;
inline constexpr int kAddBanDays = 69;
inline constexpr int kAddBanSeparator = 70;
inline constexpr int kAddBanTargetLabel = 71;
inline constexpr int kAddBanTarget = 72;
// Window 7, first run.
inline constexpr int kFirstRunName = 102;
inline constexpr int kFirstRunOk = 103;
// Window 8, Settings.
inline constexpr int kSettingsOk = 109;
inline constexpr int kSettingsCancel = 110;
inline constexpr int kSettingsTree = 111;
inline constexpr int kSettingsPanel = 112;
inline constexpr int kSettingsAdminName = 113;
inline constexpr int kSettingsDatabaseEnable = 114;
inline constexpr int kSettingsCheckForUpdates = 115;
inline constexpr int kSettingsNetworkModule = 116;
inline constexpr int kSettingsAutoRefreshEnable = 117;
inline constexpr int kSettingsAutoRefreshTime = 118;
inline constexpr int kSettingsReConnectDelay = 119;
inline constexpr int kSettingsVerticalView = 120;
inline constexpr int kSettingsHorizontalView = 121;
inline constexpr int kSettingsEnableGrid = 122;
inline constexpr int kSettingsShowPlayerId = 123;
inline constexpr int kSettingsEnableLogging = 124;
inline constexpr int kSettingsLogPath = 125;
inline constexpr int kSettingsLogPathButton = 126;
inline constexpr int kSettingsFileMask = 127;
inline constexpr int kSettingsFileMaskButton = 128;
inline constexpr int kSettingsDateMask = 129;
inline constexpr int kSettingsDateMaskButton = 130;
inline constexpr int kSettingsTimeMask = 131;
inline constexpr int kSettingsTimeMaskButton = 132;
inline constexpr int kSettingsTriggerList = 133;
inline constexpr int kSettingsTriggerAdd = 134;
inline constexpr int kSettingsTriggerEdit = 135;
inline constexpr int kSettingsTriggerRemove = 136;
// Window 9, trigger editor.
inline constexpr int kTriggerType = 140;
inline constexpr int kTriggerPattern = 141;
inline constexpr int kTriggerCall = 142;
inline constexpr int kTriggerSound = 143;
inline constexpr int kTriggerScript = 144;
inline constexpr int kTriggerOk = 145;
inline constexpr int kTriggerCancel = 146;
inline constexpr int kTriggerSoundButton = 147;
inline constexpr int kTriggerScriptButton = 148;

// --- Menu numbers: menu bar, popups, toolbar 9 and shortcuts share them ---
inline constexpr int kMenuQuickConnect = 0;
inline constexpr int kMenuServerManager = 1;
inline constexpr int kMenuAbout = 2;
inline constexpr int kMenuKick = 3;
inline constexpr int kMenuBan = 4;
// 5, 7, 26 and 62 are not given to any menu item here.
inline constexpr int kMenuRemoveBan = 6;
inline constexpr int kMenuQuit = 8;
inline constexpr int kMenuReassign = 9;
inline constexpr int kMenuRestart = 10;
inline constexpr int kMenuShutdown = 11;
inline constexpr int kMenuSetMaxPing = 12;
inline constexpr int kMenuRefresh = 13;
inline constexpr int kMenuLock = 14;
inline constexpr int kMenuUnlock = 15;
inline constexpr int kMenuAddBan = 16;
inline constexpr int kMenuReloadBans = 17;
inline constexpr int kMenuDatabaseCopyAll = 18;
inline constexpr int kMenuDatabaseCopyName = 19;
inline constexpr int kMenuDatabaseCopyGuid = 20;
inline constexpr int kMenuDatabaseCopyIp = 21;
inline constexpr int kMenuDatabaseCopyServer = 22;
inline constexpr int kMenuShowAssociations = 23;
inline constexpr int kMenuDatabaseReset = 24;
inline constexpr int kMenuWeb = 25;
inline constexpr int kMenuImportDatabase = 27;
inline constexpr int kMenuExportDatabase = 28;
inline constexpr int kMenuPlayerCopyAll = 29;
inline constexpr int kMenuPlayerCopyName = 30;
inline constexpr int kMenuPlayerCopyGuid = 31;
inline constexpr int kMenuPlayerCopyIp = 32;
inline constexpr int kMenuLoadMission = 33;
// These three Return entries are menu numbers so a key can reach them. onCharHook turns a matching
// shortcut into a Menu event in that window.
inline constexpr int kMenuQuickConnectReturn = 34; // Return in window 3
inline constexpr int kMenuReturn = 35;             // Return in window 0
inline constexpr int kMenuSendMessage = 36;
inline constexpr int kMenuLoadScripts = 37;
inline constexpr int kMenuCopyLog = 38;
inline constexpr int kMenuLoadEvents = 39;
inline constexpr int kMenuPlayerLocation = 40;
inline constexpr int kMenuCopyChat = 41;
inline constexpr int kMenuDatabaseLocation = 42;
inline constexpr int kMenuCopyBan = 43;
inline constexpr int kMenuCopyAdmin = 44;
inline constexpr int kMenuAdminLocation = 45;
inline constexpr int kMenuRunScript = 46;
inline constexpr int kMenuFirstRunReturn = 47;     // Return in window 7
inline constexpr int kMenuUserManual = 48;
inline constexpr int kMenuVideos = 49;
inline constexpr int kMenuLicense = 50;
inline constexpr int kMenuMaskServerDescription = 51;
inline constexpr int kMenuMaskDate = 52;
inline constexpr int kMenuMaskType = 53;
inline constexpr int kMenuDateYYYY = 54;
inline constexpr int kMenuDateYY = 55;
inline constexpr int kMenuDateMM = 56;
inline constexpr int kMenuDateDD = 57;
inline constexpr int kMenuTimeHH = 58;
inline constexpr int kMenuTimeII = 59;
inline constexpr int kMenuTimeSS = 60;
inline constexpr int kMenuSettings = 61;
inline constexpr int kMenuReleaseNotes = 63;
inline constexpr int kMenuFaq = 64;
inline constexpr int kMenuDonate = 65;
inline constexpr int kMenuUpdate = 66;
inline constexpr int kMenuPrivacy = 67;
// Must equal the highest fixed menu number above; it is currently kMenuPrivacy. A new menu number
// past 67 needs this raised to match.
inline constexpr int kLastFixedMenuNumber = 67;

// Saved-server buttons take numbers counting down from the top of the 16-bit range, so they never
// meet the fixed menu numbers; the lowest stays well clear of them.
inline constexpr int kFirstServerButton = 65535;
// Far above kLastFixedMenuNumber (67), so a long server list never reaches the fixed numbers.
inline constexpr int kLowestServerButton = 1024;

// --- Popup menus ---
inline constexpr int kMenuBar = 0; // the main window's menu bar (kit menu 0)
// Popup numbers 1, 3 and 4 match no gadget, and 74, 80, 85, 96 and 137 to 139 fall in gaps between
// gadget numbers.
inline constexpr int kPlayerPopup = 1;
inline constexpr int kBanPopup = 3;
inline constexpr int kAdminPopup = 4;
inline constexpr int kDatabasePopup = 74;
inline constexpr int kMissionPopup = 80;
inline constexpr int kLogPopup = 85;
inline constexpr int kChatPopup = 96;
inline constexpr int kFileMaskPopup = 137;
inline constexpr int kDateMaskPopup = 138;
inline constexpr int kTimeMaskPopup = 139;

} // namespace korvane::ui
