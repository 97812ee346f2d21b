#pragma once

// The kinds of navigator nodes and object-list items: the numbers of their icons in the shared
// image list, which every window compares.

namespace vx::kind {

constexpr int None = -1;
constexpr int Server = 23;
constexpr int Database = 24;
constexpr int Table = 25;
constexpr int Index = 26;
constexpr int Field = 27;
constexpr int ForeignKey = 28;
constexpr int Processes = 31;
constexpr int Stati = 32;
constexpr int Users = 33;
constexpr int Variables = 34;
constexpr int Hosts = 36;
constexpr int UserItem = 41;
constexpr int VariableItem = 42;
constexpr int ProcessItem = 43;
constexpr int StatusItem = 44;
constexpr int HostItem = 71;
constexpr int View = 74;
constexpr int ViewField = 75;
constexpr int Procedure = 76;
constexpr int Function = 77;
constexpr int Trigger = 78;
constexpr int SystemView = 79;
constexpr int SystemViewField = 80;
constexpr int Event = 85;

constexpr bool IsTableLike(int k) { return k == Table || k == View || k == SystemView; }
constexpr bool IsTablePart(int k) { return k == Index || k == Field || k == ForeignKey; }
constexpr bool IsServerList(int k) { return k == Processes || k == Stati || k == Users || k == Variables || k == Hosts; }

} // namespace vx::kind
