#pragma once

#include <QString>

namespace vx::test {

// The layout of mysql.host on 5.0 servers, for the tests of host rows on a server without them.
inline const QString HostTable50 = QStringLiteral(
    "CREATE TABLE mysql.host ("
    "Host char(60) binary DEFAULT '' NOT NULL, Db char(64) binary DEFAULT '' NOT NULL,"
    "Select_priv enum('N','Y') DEFAULT 'N' NOT NULL, Insert_priv enum('N','Y') DEFAULT 'N' NOT NULL,"
    "Update_priv enum('N','Y') DEFAULT 'N' NOT NULL, Delete_priv enum('N','Y') DEFAULT 'N' NOT NULL,"
    "Create_priv enum('N','Y') DEFAULT 'N' NOT NULL, Drop_priv enum('N','Y') DEFAULT 'N' NOT NULL,"
    "Grant_priv enum('N','Y') DEFAULT 'N' NOT NULL, References_priv enum('N','Y') DEFAULT 'N' NOT NULL,"
    "Index_priv enum('N','Y') DEFAULT 'N' NOT NULL, Alter_priv enum('N','Y') DEFAULT 'N' NOT NULL,"
    "Create_tmp_table_priv enum('N','Y') DEFAULT 'N' NOT NULL, Lock_tables_priv enum('N','Y') DEFAULT 'N' NOT NULL,"
    "Create_view_priv enum('N','Y') DEFAULT 'N' NOT NULL, Show_view_priv enum('N','Y') DEFAULT 'N' NOT NULL,"
    "Create_routine_priv enum('N','Y') DEFAULT 'N' NOT NULL, Alter_routine_priv enum('N','Y') DEFAULT 'N' NOT NULL,"
    "Execute_priv enum('N','Y') DEFAULT 'N' NOT NULL,"
    "PRIMARY KEY (Host, Db)) ENGINE=MyISAM CHARACTER SET utf8 COLLATE utf8_bin");

} // namespace vx::test
