/*
 * Turns a permission's enum value into its bare Android name by using the value as an index into a
 * fixed table.
 */
#include "device/AndroidPermission.h"

const char* AndroidPermissionName(AndroidPermission p) {
  // The position is the key: value 5 gives "CAMERA" and 17 "RECORD_AUDIO", so an entry added or
  // moved here needs the same change in the enum. The "android.permission." prefix that
  // requestPermission checks for is not included.
  static const char* const kNames[] = {"ACCESS_COARSE_LOCATION",
                                       "ACCESS_FINE_LOCATION",
                                       "ADD_VOICEMAIL",
                                       "BODY_SENSORS",
                                       "CALL_PHONE",
                                       "CAMERA",
                                       "GET_ACCOUNTS",
                                       "PROCESS_OUTGOING_CALLS",
                                       "READ_CALENDAR",
                                       "READ_CALL_LOG",
                                       "READ_CONTACTS",
                                       "READ_EXTERNAL_STORAGE",
                                       "READ_PHONE_STATE",
                                       "READ_SMS",
                                       "RECEIVE_MMS",
                                       "RECEIVE_SMS",
                                       "RECEIVE_WAP_PUSH",
                                       "RECORD_AUDIO",
                                       "SEND_SMS",
                                       "USE_SIP",
                                       "WRITE_CALENDAR",
                                       "WRITE_CALL_LOG",
                                       "WRITE_CONTACTS",
                                       "WRITE_EXTERNAL_STORAGE"};
  int i = static_cast<int>(p);
  // The bound follows the table's size, now 24 entries; a value cast from outside 0 to 23 gives an
  // empty string, not null.
  return i >= 0 && i < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[i] : "";
}
