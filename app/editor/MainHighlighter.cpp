/*
 * Supplies Scintilla's MySQL lexer with its word lists, style names, colours and fonts, and gives
 * the same words to completion. The lexer asks for the lists by set number and marks text with the
 * style numbers of the header's enum, so lists, enum and style names have to agree with it.
 * ApplyEditor then translates the user's nine editor attributes into those styles, several styles
 * often sharing one attribute. The word lists are constant; the colours and fonts live in the
 * QsciLexer base and are shared by every editor using the same object.
 */
#include "app/editor/MainHighlighter.h"

#include "settings/forms/UIFunctions.h"

#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QPalette>

namespace vx {

namespace {

// The lexer compares words in lower case, so the lists are lower case.
const char *const MajorKeywords =
    "accessible add all alter analyze and as asc asensitive before between bigint binary blob both by call cascade "
    "case change char character check collate column condition constraint continue convert create cross "
    "current_date current_role current_time current_timestamp current_user cursor database databases day_hour "
    "day_microsecond day_minute day_second dec decimal declare default delayed delete delete_domain_id desc "
    "describe deterministic distinct distinctrow div do_domain_ids double drop dual each else elseif enclosed "
    "escaped except exists exit explain false fetch float float4 float8 for force foreign from fulltext general "
    "grant group having high_priority hour_microsecond hour_minute hour_second if ignore ignore_domain_ids "
    "ignore_server_ids in index infile inner inout insensitive insert int int1 int2 int3 int4 int8 integer "
    "intersect interval into is iterate join key keys kill lateral leading leave left like limit linear lines "
    "load localtime localtimestamp lock long longblob longtext loop low_priority master_heartbeat_period "
    "master_ssl_verify_server_cert match maxvalue mediumblob mediumint mediumtext middleint minute_microsecond "
    "minute_second mod modifies natural not no_write_to_binlog null numeric offset on optimize option "
    "optionally or order out outer outfile over page_checksum parse_vcol_expr partition position precision "
    "primary procedure purge range read reads read_write real recursive ref_system_id references regexp "
    "release rename repeat replace require resignal restrict return returning revoke right rlike rows "
    "rownum schema schemas second_microsecond select sensitive separator set show signal slow smallint spatial "
    "specific sql sqlexception sqlstate sqlwarning sql_big_result sql_calc_found_rows sql_small_result ssl "
    "starting stats_auto_recalc stats_persistent stats_sample_pages straight_join table terminated then "
    "tinyblob tinyint tinytext to trailing trigger true undo union unique unlock unsigned update usage use "
    "using utc_date utc_time utc_timestamp values varbinary varchar varcharacter varying when where while "
    "window with write xor year_month zerofill";
// Some words stand in more than one list, such as "ascii" here and among the functions, or "begin"
// here and among the procedure keywords. Each list is handed to the lexer separately, so removing
// a word from one does not remove it from the other.
const char *const Keywords =
    "action after against aggregate algorithm always any ascii at auto_increment avg_row_length begin binlog "
    "block boolean btree cache cascaded chain changed charset checksum cipher client close coalesce code "
    "collation columns comment commit committed compact completion compressed concurrent connection consistent "
    "contains context cpu current cycle data datafile definer delay_key_write disable discard disk do duplicate "
    "dynamic "
    "enable end ends engine engines error errors escape event events every exchange execute expansion expire "
    "export extended fast faults fields file first fixed flush following format full function global grants "
    "handler hash help history host hosts identified ignored immediate import increment indexes initial_size "
    "insert_method install invisible invoker io isolation issuer json_table key_block_size language last "
    "lastval level list local locks logfile logs master max_rows min_rows minvalue mode modify mutex name names "
    "national next nextval no nocache nocycle nomaxvalue nominvalue none nowait object offline old_password "
    "one online only open optional overlaps owner pack_keys parser partial partitions password period "
    "persistent plugin plugins port preceding prepare prev privileges process processlist profile profiles "
    "quarter query quick rebuild recover redundant relay reload remove reorganize repair repeatable replica "
    "replication reset restart restore resume returns reverse role rollback rollup routine row row_format "
    "savepoint security sequence serializable server session setval share shared shutdown simple slave "
    "snapshot soname sounds source sql_buffer_result sql_cache sql_no_cache start starts status stop storage "
    "string subject subpartition subpartitions super suspend swaps switches system system_time tables "
    "tablespace temporary temptable than ties transaction triggers truncate type unbounded uncommitted undefined "
    "uninstall unknown until upgrade user user_resources value variables versioning view wait warnings week "
    "without work wrapper x509 xa xml";
// These words get the DatabaseObject style when the lexer finds them through this list, and that
// style is what the data type colour is applied to.
const char *const DataTypes =
    "bit bool datetime date time timestamp year enum fixed geometry geometrycollection inet4 inet6 json "
    "linestring multilinestring multipoint multipolygon nchar nvarchar point polygon serial text uuid "
    "signed unsigned char varchar binary varbinary int integer smallint tinyint mediumint bigint decimal "
    "numeric float double real blob tinyblob mediumblob longblob tinytext mediumtext longtext";
// Only the bare names are listed, without parentheses; completion therefore inserts "CONCAT", not
// "CONCAT()".
const char *const Functions =
    "abs acos adddate addtime aes_decrypt aes_encrypt ascii asin atan atan2 avg benchmark bin bit_and bit_count "
    "bit_length bit_or bit_xor cast ceil ceiling char_length character_length coercibility column_get "
    "column_json compress concat concat_ws connection_id conv convert_tz cos cot count crc32 cume_dist curdate "
    "current_date curtime database date_add date_format date_sub datediff day dayname dayofmonth dayofweek "
    "dayofyear decode degrees dense_rank des_decrypt des_encrypt elt encode encrypt exp export_set extract "
    "extractvalue field find_in_set first_value floor format found_rows from_base64 from_days from_unixtime "
    "get_format get_lock greatest group_concat hex hour ifnull inet_aton inet_ntoa instr is_free_lock "
    "is_used_lock isnull json_array json_array_append json_array_insert json_arrayagg json_compact "
    "json_contains json_contains_path json_depth json_detailed json_equals json_exists json_extract json_insert "
    "json_keys json_length json_loose json_merge json_merge_patch json_merge_preserve json_normalize "
    "json_object json_objectagg json_overlaps json_pretty json_query json_quote json_remove json_replace "
    "json_search json_set json_type json_unquote json_valid json_value lag last_day last_insert_id last_value "
    "lcase lead least length ln load_file locate log log10 log2 lower lpad ltrim make_set makedate maketime "
    "master_pos_wait max md5 median microsecond mid min minute month monthname now nth_value ntile nullif oct "
    "octet_length ord percent_rank percentile_cont percentile_disc period_add period_diff pi pow power quote "
    "radians rand rank regexp_instr regexp_replace regexp_substr release_lock repeat reverse round row_count "
    "row_number rpad rtrim sec_to_time second sha sha1 sha2 sign sin sleep soundex space sqrt std stddev "
    "str_to_date strcmp subdate substr substring substring_index subtime sum sys_guid sysdate tan time_format "
    "time_to_sec timediff timestampadd timestampdiff to_base64 to_char to_days to_seconds trim truncate ucase "
    "uncompress unhex unix_timestamp updatexml upper uuid uuid_short var_pop var_samp variance version week "
    "weekday weekofyear year yearweek";
const char *const ProcedureKeywords = "begin end declare cursor handler open close fetch loop repeat until while "
                                      "leave iterate return returns signal resignal elseif then do";

} // namespace

// Splits the five lists at the spaces and returns the words in upper case. The result is neither
// sorted nor free of duplicates: "CHAR" comes from the major keywords and again from the data
// types. SQLCompletionItems sorts and removes the repeats after filtering, so another caller has
// to do the same if it needs unique words.
QStringList TMainHighlighter::CompletionWords()
{
    QStringList words;
    for (const char *list : {MajorKeywords, Keywords, DataTypes, Functions, ProcedureKeywords})
        for (const QByteArray &word : QByteArray(list).split(' '))
            if (!word.isEmpty())
                words.append(QString::fromLatin1(word).toUpper());
    return words;
}

TMainHighlighter::TMainHighlighter(QObject *parent) : QsciLexer(parent) {}

// A name for the language, which QsciLexer also uses in the keys when it reads or writes its
// settings; changing it would orphan settings stored under the old name.
const char *TMainHighlighter::language() const
{
    return "SQL";
}

// Selects the built-in Scintilla lexer by its name. The style numbers in the header's enum are
// those of this lexer, so another name here would make every colour and every style test
// meaningless.
const char *TMainHighlighter::lexer() const
{
    return "mysql";
}

// QScintilla numbers the sets from 1, while Scintilla counts its word lists from 0, so set 1 fills
// list 0 and set 6 fills list 5. The place decides the style a word gets, so the order must not be
// changed.
const char *TMainHighlighter::keywords(int set) const
{
    switch (set) {
    case 1:
        return MajorKeywords;
    case 2:
        return Keywords;
    case 3:
        return DataTypes;
    case 4:
        return Functions;
    // Set 5 is passed over on purpose of the numbering: procedure keywords belong to the sixth
    // list, and set 5 falls to the default, which returns null for a set without words.
    case 6:
        return ProcedureKeywords;
    default:
        return nullptr;
    }
}

// QScintilla takes an empty description to mean that the style number is not valid for the
// language. A style added to the enum and meant to be used therefore needs a name here as well.
// User1 to User3 have none and fall to the default.
QString TMainHighlighter::description(int style) const
{
    switch (style) {
    case Default:
        return tr("Default");
    case Comment:
        return tr("Comment");
    case CommentLine:
        return tr("Line comment");
    case Variable:
        return tr("Variable");
    case SystemVariable:
    case KnownSystemVariable:
        return tr("System variable");
    case Number:
        return tr("Number");
    // Several styles return the same name where the user sees one kind of thing, so a description
    // cannot be mapped back to a single style number.
    case MajorKeyword:
    case Keyword:
        return tr("Keyword");
    case DatabaseObject:
        return tr("Data type");
    case ProcedureKeyword:
        return tr("Procedure keyword");
    case String:
    case SqString:
    case DqString:
        return tr("String");
    case Operator:
        return tr("Operator");
    case Function:
        return tr("Function");
    case Identifier:
        return tr("Identifier");
    case QuotedIdentifier:
        return tr("Quoted identifier");
    case HiddenCommand:
        return tr("Conditional comment");
    case Placeholder:
        return tr("Placeholder");
    default:
        return {};
    }
}

// May be called again whenever the settings change: each listed style is set completely, from the
// lexer's defaults and the attribute, so nothing of the previous settings remains. Default,
// Operator and Placeholder are not in the map and keep what they had. The setters emit the base
// class's change signals, through which attached editors follow.
void TMainHighlighter::ApplyEditor(const TPEditor &editor)
{
    // The symbol setting is not one of this highlighter's.
    const struct {
        // A reference into the caller's settings, not a copy; it is used only during this call.
        const TPEditorAttribute &attribute;
        // The styles that take this attribute. One that is listed under two attributes would end
        // with the later one, because the entries are applied in order.
        std::initializer_list<int> styles;
    } map[] = {
        {editor.Comment, {Comment, CommentLine}},
        {editor.ConditionalComment, {HiddenCommand}},
        {editor.DataType, {DatabaseObject}},
        {editor.Identifier, {Identifier, QuotedIdentifier}},
        {editor.Function, {Function}},
        {editor.Keyword, {MajorKeyword, Keyword, ProcedureKeyword}},
        {editor.Number, {Number}},
        {editor.String, {String, SqString, DqString}},
        {editor.Variable, {Variable, SystemVariable, KnownSystemVariable}},
    };
    for (const auto &entry : map)
        for (const int style : entry.styles) {
            // The palette role goes along with the stored value, text for the foreground and base
            // for the background. If no valid colour comes back, the lexer's own default for that
            // style is used, so a style is never left with an invalid colour.
            const QColor foreground = ToQColor(entry.attribute.Foreground, QPalette::Text);
            setColor(foreground.isValid() ? foreground : defaultColor(style), style);
            const QColor background = ToQColor(entry.attribute.Background, QPalette::Base);
            setPaper(background.isValid() ? background : defaultPaper(style), style);
            // Family and size come from the lexer's default font, only the four flags from the
            // attribute. A default font changed later does not reach the fonts set here, so
            // ApplyEditor has to run after it. Starting from the default rather than the current
            // font keeps earlier flags from piling up.
            QFont font = defaultFont(style);
            // The flags are separate bits, so bold and italic can be set together; a missing bit
            // switches its property off explicitly.
            font.setBold(entry.attribute.Style & fsBold);
            font.setItalic(entry.attribute.Style & fsItalic);
            font.setUnderline(entry.attribute.Style & fsUnderline);
            font.setStrikeOut(entry.attribute.Style & fsStrikeOut);
            setFont(font, style);
        }
}

} // namespace vx
