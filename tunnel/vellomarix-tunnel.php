<?php
// Vellomarix HTTP tunnel relay: runs the client's calls (one POST each) against a MySQL or
// MariaDB server and answers in XML (default) or, with "?form=text" in the tunnel address,
// in the text form. Stateless: every request carries the login and the current database.

// ---- Settings ------------------------------------------------------------------------
// Each can also be set in the web server's own environment (see README.md), which then
// replaces the value here.
$settings = [
    // The only servers the relay connects to, as "host:port" (an IPv6 address in brackets).
    // Any other host or port is refused before a connection is tried. mysqli reaches
    // "localhost" through the local socket.
    'servers' => ['localhost:3306', '127.0.0.1:3306', '[::1]:3306'],  // VELLOMARIX_TUNNEL_SERVERS
    // Seconds; 0: the PHP default. The client's own connect time-out applies when shorter.
    'connect_timeout' => 10,                                          // VELLOMARIX_TUNNEL_CONNECT_TIMEOUT
    // Seconds one read from, or write to, the server may wait (mysqlnd bounds both with
    // it); also ends the handshake of a port that accepts and never answers.
    'read_timeout' => 300,                                            // VELLOMARIX_TUNNEL_READ_TIMEOUT
    // Bytes of one reply; a larger one ends with an error after the row that passed it.
    'max_reply_bytes' => 64 * 1024 * 1024,                            // VELLOMARIX_TUNNEL_MAX_REPLY_BYTES
];

ini_set('display_errors', '0');
mysqli_report(MYSQLI_REPORT_OFF);
header_remove('X-Powered-By');
header('X-Content-Type-Options: nosniff');

// Values from the web server's environment. Only the process environment is read, never the
// request's variables, and no name starts with HTTP_, so no request header can set one.
function environment_settings(array $settings): array
{
    $servers = getenv('VELLOMARIX_TUNNEL_SERVERS', true);
    if (is_string($servers)) {
        $settings['servers'] = preg_split('/[\s,]+/', trim($servers), -1, PREG_SPLIT_NO_EMPTY);
    }
    $numbers = ['connect_timeout' => 'VELLOMARIX_TUNNEL_CONNECT_TIMEOUT',
        'read_timeout' => 'VELLOMARIX_TUNNEL_READ_TIMEOUT', 'max_reply_bytes' => 'VELLOMARIX_TUNNEL_MAX_REPLY_BYTES'];
    foreach ($numbers as $key => $name) {
        $value = getenv($name, true);
        if (is_string($value) && preg_match('/^\d{1,15}$/', trim($value))) {
            $settings[$key] = (int)trim($value);
        }
    }
    return $settings;
}
$settings = environment_settings($settings);

// A host as the server list and mysqli write it: lower case, an IPv6 address without brackets.
function plain_host(string $host): string
{
    $host = strtolower(trim($host));
    return preg_match('/^\[(.*)\]$/', $host, $m) ? $m[1] : $host;
}

function server_allowed(string $host, int $port): bool
{
    global $settings;
    foreach ($settings['servers'] as $entry) {
        if (preg_match('/^(.+):(\d{1,5})$/', trim((string)$entry), $m)
            && plain_host($m[1]) === $host && (int)$m[2] === $port) {
            return true;
        }
    }
    return false;
}

// Answers that are no tunnel reply: the request is not one the client sends.
function refuse_request(int $status, string $text, array $headers = []): void
{
    http_response_code($status);
    foreach ($headers as $header) {
        header($header);
    }
    header('Content-Type: text/plain; charset=UTF-8');
    echo $text, "\n";
    exit;
}

if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
    refuse_request(405, 'Only POST requests are served.', ['Allow: POST']);
}
// A form on another site would post with the visitor's web server login: browsers name
// that site in Origin. The client sends no Origin.
if (isset($_SERVER['HTTP_ORIGIN'])) {
    $https = !empty($_SERVER['HTTPS']) && strtolower((string)$_SERVER['HTTPS']) !== 'off';
    $self = ($https ? 'https://' : 'http://') . ($_SERVER['HTTP_HOST'] ?? '');
    if (strcasecmp((string)$_SERVER['HTTP_ORIGIN'], $self) !== 0) {
        refuse_request(403, 'Cross-site requests are refused.');
    }
}

const TUNNEL_VERSION = '2.1.0';
const CLIENT_FOUND_ROWS = 2;
// One answer for every server outside the list, so that it tells nothing about the port.
const SERVER_REFUSED_ERRNO = 2000;
const SERVER_REFUSED_ERROR = 'This tunnel does not connect to that server';

$textForm = ($_GET['form'] ?? '') === 'text';

// ---- Reply writers -----------------------------------------------------------------

// XML element text: the bytes as ISO-8859-1 characters. Control and C1 bytes, which XML
// cannot carry or would alter, go as the text "&#N;" that the client turns back into byte N.
// A "&#" of the value itself goes as "&#38;#", so the client never mistakes it for one of those.
function xml_text(?string $s): string
{
    $s = htmlspecialchars(str_replace('&#', '&#38;#', (string)$s), ENT_NOQUOTES | ENT_XML1, 'ISO-8859-1');
    return preg_replace_callback('/[\x00-\x1F\x80-\x9F]/', fn($m) => '&amp;#' . ord($m[0]) . ';', $s);
}

function xml_element(string $name, $value): string
{
    return "<$name>" . xml_text($value === null ? '' : (string)$value) . "</$name>";
}

// Header values and column texts of the text form; a backslash is escaped too, so that a
// name or message holding one reads back unchanged.
function text_header_value(?string $s): string
{
    return '"' . strtr((string)$s, ['\\' => '\\\\', "\n" => '\n', "\r" => '\r', "\0" => '\0', '"' => '\"']) . '"';
}

// A row value of the text form: always quoted, so that only a bare NULL is NULL.
function text_row_value(?string $s): string
{
    if ($s === null) {
        return 'NULL';
    }
    return '"' . strtr($s, ['\\' => '\\\\', '"' => '\"', "\r" => '\r', "\n" => '\n', "\0" => '\0']) . '"';
}

function begin_reply(): void
{
    global $textForm;
    header($textForm ? 'Content-Type: text/plain; charset=ISO-8859-1' : 'Content-Type: text/xml; charset=ISO-8859-1');
    // Holds the output between flushes: reply_progress measures it before it goes out.
    ob_start();
    if (!$textForm) {
        echo '<?xml version="1.0" encoding="ISO-8859-1"?>', "\n<mysql>";
    }
}

// Ends the reply: the XML root, or the text form's header block and its byte count.
function end_reply(int $errno, string $error, array $headers = []): void
{
    global $textForm;
    if ($textForm) {
        $block = "ErrNo=$errno\nError=" . text_header_value($error) . "\n";
        foreach ($headers as $name => $value) {
            $numeric = is_int($value) || preg_match('/^-?\d+$/', (string)$value);
            $block .= "$name=" . ($numeric ? $value : text_header_value($value)) . "\n";
        }
        $block .= "\n";
        echo $block, strlen($block), "\n";
    } else {
        if ($errno !== 0) {
            echo xml_element('errno', $errno), xml_element('error', $error);
        }
        foreach ($headers as $name => $value) {
            echo xml_element($name, $value);
        }
        echo "</mysql>\n";
    }
    ob_end_flush();
    exit;
}

// A reply to a request that did not get as far as a statement.
function fail(int $errno, string $error, array $headers = []): void
{
    global $textForm;
    if ($textForm) {
        $converted = [];
        foreach ($headers as $name => $value) {
            $converted[text_header_name($name)] = $value;
        }
        $headers = $converted;
    }
    end_reply($errno, $error, $headers);
}

function text_header_name(string $xmlName): string
{
    static $names = [
        'server_info' => 'Server-Info', 'host_info' => 'Host-Info', 'tunnel_info' => 'Tunnel-Info',
        'character_set_name' => 'Character-Set-Name', 'database' => 'Database',
        'affected_rows' => 'Affected-Rows', 'insert_id' => 'Insert-Id',
        'no_backslash_escapes' => 'No-Backslash-Escapes',
    ];
    return $names[$xmlName] ?? $xmlName;
}

// The parts of a connect reply the client requires even when the login failed.
function connection_info(?mysqli $m): array
{
    $server = $m ? (string)mysqli_get_server_info($m) : '';
    // MariaDB's compatibility prefix would make clients read the version as 5.5.5.
    if (preg_match('/^5\.5\.5-(\d.*MariaDB.*)$/', $server, $match)) {
        $server = $match[1];
    }
    $info = [
        'server_info' => $server,
        'host_info' => $m ? (string)mysqli_get_host_info($m) : '',
        'tunnel_info' => TUNNEL_VERSION,
    ];
    if ($m) {
        $info['character_set_name'] = (string)mysqli_character_set_name($m);
        $info['no_backslash_escapes'] = no_backslash_escapes($m);
    }
    return $info;
}

// 1 when the session's sql_mode holds NO_BACKSLASH_ESCAPES: the client quotes values and cuts
// scripts for the next request by it. The login's status flags predate init_connect, which may
// set the mode: the session is asked; the escaper (the flags) only when it cannot answer.
function no_backslash_escapes(mysqli $m): int
{
    $result = mysqli_query($m, 'SELECT @@SESSION.sql_mode');
    if ($result instanceof mysqli_result) {
        $row = mysqli_fetch_row($result);
        mysqli_free_result($result);
        if ($row) {
            return in_array('NO_BACKSLASH_ESCAPES', explode(',', strtoupper((string)$row[0])), true) ? 1 : 0;
        }
    }
    return mysqli_real_escape_string($m, "'") === "''" ? 1 : 0;
}

// ---- Types and flags the client knows ------------------------------------------------

function type_name(int $type): string
{
    switch ($type) {
        case MYSQLI_TYPE_TINY: case MYSQLI_TYPE_SHORT: case MYSQLI_TYPE_LONG:
        case MYSQLI_TYPE_LONGLONG: case MYSQLI_TYPE_INT24:
            return 'int';
        case MYSQLI_TYPE_DECIMAL: case MYSQLI_TYPE_NEWDECIMAL: case MYSQLI_TYPE_FLOAT: case MYSQLI_TYPE_DOUBLE:
            return 'real';
        case MYSQLI_TYPE_DATE: case MYSQLI_TYPE_NEWDATE:
            return 'date';
        case MYSQLI_TYPE_TIME:
            return 'time';
        case MYSQLI_TYPE_DATETIME:
            return 'datetime';
        case MYSQLI_TYPE_TIMESTAMP:
            return 'timestamp';
        case MYSQLI_TYPE_YEAR:
            return 'year';
        case MYSQLI_TYPE_TINY_BLOB: case MYSQLI_TYPE_MEDIUM_BLOB: case MYSQLI_TYPE_LONG_BLOB: case MYSQLI_TYPE_BLOB:
            return 'blob';
        default:
            return 'string'; // strings, ENUM, SET, BIT, JSON, GEOMETRY, NULL
    }
}

function flag_names(int $flags): array
{
    static $known = [
        MYSQLI_NOT_NULL_FLAG => 'not_null', MYSQLI_PRI_KEY_FLAG => 'primary_key',
        MYSQLI_UNIQUE_KEY_FLAG => 'unique_key', MYSQLI_MULTIPLE_KEY_FLAG => 'multiple_key',
        MYSQLI_BLOB_FLAG => 'blob', MYSQLI_UNSIGNED_FLAG => 'unsigned', MYSQLI_ZEROFILL_FLAG => 'zerofill',
        MYSQLI_BINARY_FLAG => 'binary', MYSQLI_ENUM_FLAG => 'enum', MYSQLI_AUTO_INCREMENT_FLAG => 'auto_increment',
        MYSQLI_TIMESTAMP_FLAG => 'timestamp', MYSQLI_SET_FLAG => 'set',
    ];
    $names = [];
    foreach ($known as $bit => $name) {
        if ($flags & $bit) {
            $names[] = $name;
        }
    }
    return $names;
}

// ---- One statement's answer ----------------------------------------------------------

// mysqli hands BIT values over as decimal text; the client expects the column's own bytes,
// big-endian, as the server sends them.
function bit_bytes(string $decimal, int $bits): string
{
    $bytes = '';
    $digits = ltrim($decimal, '0');
    while ($digits !== '') {
        $rest = '';
        $carry = 0;
        foreach (str_split($digits) as $d) {
            $carry = $carry * 10 + (int)$d;
            $rest .= (string)intdiv($carry, 256);
            $carry %= 256;
        }
        $bytes = chr($carry) . $bytes;
        $digits = ltrim($rest, '0');
    }
    $width = max(1, intdiv($bits + 7, 8));
    return str_pad(substr($bytes, -$width), $width, "\0", STR_PAD_LEFT);
}

// The next row, BIT values as bytes; null after the last.
function next_row($res, array $fields): ?array
{
    $row = mysqli_fetch_row($res);
    if ($row === null || $row === false) {
        return null;
    }
    foreach ($fields as $i => $f) {
        if ($f->type === MYSQLI_TYPE_BIT && $row[$i] !== null) {
            $row[$i] = bit_bytes((string)$row[$i], (int)$f->length);
        }
    }
    return $row;
}

$replySent = 0;

// After each row and each result: sends what has gathered, and ends the reply with an error
// once it has grown past the size limit (inside a result's rows, that result is closed first).
function reply_progress(bool $inRows): void
{
    global $settings, $textForm, $replySent;
    $pending = (int)ob_get_length();
    if ($replySent + $pending > $settings['max_reply_bytes']) {
        if ($inRows) {
            echo $textForm ? "\n" : '</rows></result>';
        }
        end_reply(2020, 'The reply is larger than this tunnel allows (' . $settings['max_reply_bytes'] . ' bytes)');
    }
    if ($pending >= 8192) {
        $replySent += $pending;
        ob_flush();
        flush();
    }
}

function write_result(array $r): void
{
    global $textForm;
    $res = $r['result'] ?? null;
    $fields = [];
    if ($res) {
        $fields = mysqli_fetch_fields($res);
        // Lengths of the longest values, from the data itself.
        $max = array_fill(0, count($fields), 0);
        mysqli_data_seek($res, 0);
        while (($row = next_row($res, $fields)) !== null) {
            foreach ($row as $i => $v) {
                if ($v !== null && strlen($v) > $max[$i]) {
                    $max[$i] = strlen($v);
                }
            }
        }
        mysqli_data_seek($res, 0);
    }
    if ($textForm) {
        echo "ErrNo=", $r['errno'], "\nError=", text_header_value($r['error']), "\n",
            "Affected-Rows=", $r['affected_rows'], "\nInsert-Id=", $r['insert_id'], "\n",
            "Info=", text_header_value($r['info']), "\n";
        if ($res) {
            echo "Fields:\n";
            foreach ($fields as $i => $f) {
                $line = 'name=' . text_header_value($f->name) . ',table=' . text_header_value($f->table)
                    . ',length=' . $f->length . ',max_length=' . $max[$i] . ',type=' . type_name($f->type)
                    . ',decimals=' . $f->decimals . ',charsetnr=' . $f->charsetnr;
                foreach (flag_names($f->flags) as $flag) {
                    $line .= ',Flag=' . $flag;
                }
                echo $line, "\n";
            }
            echo "Rows:\n";
            while (($row = next_row($res, $fields)) !== null) {
                echo implode(',', array_map('text_row_value', $row)), "\n";
                reply_progress(true);
            }
        }
        echo "\n";
    } else {
        echo '<result>', xml_element('errno', $r['errno']), xml_element('error', $r['error']),
            xml_element('affected_rows', $r['affected_rows']), xml_element('insert_id', $r['insert_id']),
            xml_element('info', $r['info']);
        if ($res) {
            echo '<fields>';
            foreach ($fields as $i => $f) {
                echo '<field>', xml_element('name', $f->name), xml_element('table', $f->table),
                    xml_element('length', $f->length), xml_element('max_length', $max[$i]),
                    xml_element('type', type_name($f->type)), '<flags>';
                foreach (flag_names($f->flags) as $flag) {
                    echo xml_element('flag', $flag);
                }
                echo '</flags>', xml_element('decimals', $f->decimals), xml_element('charsetnr', $f->charsetnr), '</field>';
            }
            echo '</fields><rows>';
            while (($row = next_row($res, $fields)) !== null) {
                echo '<row>';
                foreach ($row as $v) {
                    echo $v === null ? '<c null="1"/>' : '<c>' . xml_text($v) . '</c>';
                }
                echo '</row>';
                reply_progress(true);
            }
            echo '</rows>';
        }
        echo '</result>';
    }
    if ($res) {
        mysqli_free_result($res);
    }
}

// Runs one statement; further result sets (of a CALL) are read and dropped, so that each
// statement has exactly one answer.
function run_statement(mysqli $m, string $sql): array
{
    $r = ['errno' => 0, 'error' => '', 'affected_rows' => -1, 'insert_id' => 0, 'info' => '', 'result' => null];
    if (!mysqli_real_query($m, $sql)) {
        $r['errno'] = mysqli_errno($m);
        $r['error'] = mysqli_error($m);
        return $r;
    }
    $res = mysqli_store_result($m);
    if ($res === false && mysqli_errno($m) !== 0) {
        $r['errno'] = mysqli_errno($m);
        $r['error'] = mysqli_error($m);
        return $r;
    }
    $r['insert_id'] = (string)mysqli_insert_id($m);
    $r['info'] = (string)mysqli_info($m);
    if ($res) {
        $r['result'] = $res;
    } else {
        $r['affected_rows'] = (string)mysqli_affected_rows($m);
    }
    while (mysqli_more_results($m)) {
        if (!mysqli_next_result($m)) {
            $r['errno'] = mysqli_errno($m);
            $r['error'] = mysqli_error($m);
            break;
        }
        $extra = mysqli_store_result($m);
        if ($extra) {
            mysqli_free_result($extra);
        } elseif (mysqli_errno($m) !== 0) {
            $r['errno'] = mysqli_errno($m);
            $r['error'] = mysqli_error($m);
            break;
        }
    }
    return $r;
}

// ---- The request ---------------------------------------------------------------------

begin_reply();

if (!isset($_POST['function']) && (int)($_SERVER['CONTENT_LENGTH'] ?? 0) > 0) {
    fail(2000, 'Malformed tunnel request: the request is larger than the web server accepts (post_max_size)',
        connection_info(null));
}

$field = function (string $name, bool $numeric = false) {
    $value = $_POST[$name] ?? null;
    if ($value === null) {
        return $numeric ? 0 : '';
    }
    if (!is_string($value) || ($numeric && !preg_match('/^\d{1,10}$/', $value))) {
        fail(2000, "Malformed tunnel request: field $name", connection_info(null));
    }
    return $numeric ? (int)$value : $value;
};

$function = $field('function');
if (!in_array($function, ['mysql_real_connect', 'mysql_real_query', 'mysql_ping'], true)) {
    fail(2000, 'Malformed tunnel request: unknown function', connection_info(null));
}
$host = $field('host');
$user = $field('user');
$password = $field('password');
$database = $field('database');
$port = $field('port', true);
$flags = $field('clientflag', true);
$timeout = $field('timeout', true);
$charset = $field('charset');

$queries = [];
if ($function === 'mysql_real_query') {
    $count = $field('query_count', true);
    for ($i = 0; $i < $count; $i++) {
        if (!isset($_POST["query_$i"]) || !is_string($_POST["query_$i"])) {
            fail(2000, "Malformed tunnel request: query_$i is missing");
        }
        $queries[] = $_POST["query_$i"];
    }
}

$host = plain_host($host === '' ? 'localhost' : $host);
$port = $port > 0 ? $port : 3306;
if (!server_allowed($host, $port)) {
    fail(SERVER_REFUSED_ERRNO, SERVER_REFUSED_ERROR, connection_info(null));
}

$m = mysqli_init();
// Never: a server could otherwise read this web server's files.
mysqli_options($m, MYSQLI_OPT_LOCAL_INFILE, false);
$connectTimeout = (int)$settings['connect_timeout'];
if ($timeout > 0 && ($connectTimeout <= 0 || $timeout < $connectTimeout)) {
    $connectTimeout = $timeout;
}
if ($connectTimeout > 0) {
    mysqli_options($m, MYSQLI_OPT_CONNECT_TIMEOUT, $connectTimeout);
}
if ((int)$settings['read_timeout'] > 0 && defined('MYSQLI_OPT_READ_TIMEOUT')) {
    mysqli_options($m, MYSQLI_OPT_READ_TIMEOUT, (int)$settings['read_timeout']);
}
$connected = @mysqli_real_connect($m, $host, $user, $password,
    $database === '' ? null : $database, $port, null, $flags & CLIENT_FOUND_ROWS);
if (!$connected) {
    $errno = mysqli_connect_errno() ?: mysqli_errno($m) ?: 2003;
    $error = mysqli_connect_error() ?: mysqli_error($m) ?: 'Cannot connect to the server';
    fail($errno, $error, connection_info(null));
}
if ($charset !== '' && !mysqli_set_charset($m, $charset)) {
    fail(mysqli_errno($m) ?: 2019, mysqli_error($m) ?: "Can't initialize character set $charset",
        connection_info($m));
}

if ($function === 'mysql_real_connect') {
    fail(0, '', connection_info($m));
}
// As the session starts: what the next request's statements are quoted for.
$noBackslashEscapes = no_backslash_escapes($m);
if ($function === 'mysql_ping') {
    $alive = mysqli_ping($m);
    fail($alive ? 0 : mysqli_errno($m), $alive ? '' : mysqli_error($m),
        ['no_backslash_escapes' => $noBackslashEscapes]);
}

$failure = null;
$last = null;
foreach ($queries as $sql) {
    $r = run_statement($m, $sql);
    $last = $r;
    write_result($r);
    reply_progress(false);
    if ($r['errno'] !== 0) {
        $failure = $r;
        break;
    }
}
$headers = [$textForm ? 'No-Backslash-Escapes' : 'no_backslash_escapes' => $noBackslashEscapes];
if ($textForm && $last) {
    $headers['Affected-Rows'] = (string)$last['affected_rows'];
    $headers['Insert-Id'] = (string)$last['insert_id'];
}
// The client sends this with its next request: the relay keeps no session.
$current = mysqli_query($m, 'SELECT DATABASE()');
if ($current) {
    $row = mysqli_fetch_row($current);
    $headers[$textForm ? 'Database' : 'database'] = $row && $row[0] !== null ? $row[0] : '';
}
mysqli_close($m);
// The text form can report a statement's error at reply level only; the XML form has it in
// the result.
if ($textForm && $failure) {
    end_reply($failure['errno'], $failure['error'], $headers);
}
end_reply(0, '', $headers);
