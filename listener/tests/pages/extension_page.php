<?php
// Plays the debugger extension inside a page: reads the session cookie, connects back to the
// port it names and speaks the extension's packets (session id, start-up, script end). What it
// does besides is steered by request fields, which arrive as HTTP_* variables in both modes:
//   Dump-To: <file>  writes the page's environment there as JSON first
//   Exit-Code: <n>   sleeps a little and exits with n without connecting
//   Wrong-Id: 1      first connects with another session id
//   No-Id: 1         first connects without any session id
//   Flood: <bytes>   once connected, writes that many bytes to its output and its error stream

function field(string $name): string
{
    $value = getenv('HTTP_' . $name);
    if ($value === false && isset($_SERVER['HTTP_' . $name]))
        $value = $_SERVER['HTTP_' . $name];
    return $value === false ? '' : (string)$value;
}

function raw_frame(int $id, string $text): string
{
    $data = $text . "\0";
    $size = (8 + strlen($data) + 7) & ~7;
    return pack('NNNN', 100300, $size, $id, strlen($data)) . str_pad($data, $size - 8, "\0");
}

function word_frame(int $type, array $words): string
{
    if (count($words) % 2)
        $words[] = 0;
    return pack('NN', $type, 4 * count($words)) . pack('N*', ...$words);
}

function packet(int $command, int $flags, string $body = ''): string
{
    return pack('NNNN', 0x5953, $command, $flags, strlen($body)) . $body;
}

function id_packet(string $id): string
{
    return packet(18, 0, raw_frame(1, $id) . word_frame(100900, [1]));
}

function startup_packet(): string
{
    return packet(1, 4, raw_frame(1, 'fixture extension') . word_frame(100800, [2, 0x15, 1])
        . raw_frame(2, 'main') . word_frame(100000, [1, 1, 0, 2]));
}

// Reads the listener's packets, answering its requests, until it lets the script run on (or
// closes); returns that command, 0 when the connection ended.
function read_reply($socket): int
{
    for (;;) {
        $head = '';
        while (strlen($head) < 16 && !feof($socket))
            $head .= fread($socket, 16 - strlen($head));
        if (strlen($head) < 16)
            return 0;
        $words = unpack('N4', $head);
        $size = $words[4];
        while ($size > 0 && !feof($socket))
            $size -= strlen(fread($socket, $size));
        if ($words[2] != 0x8010)
            return $words[2];
        fwrite($socket, packet(0x8010, 4));
    }
}

function connect_back(int $port)
{
    $socket = stream_socket_client("tcp://127.0.0.1:$port", $errno, $error, 10);
    if (!$socket)
        exit(9);
    return $socket;
}

$dump = field('DUMP_TO');
if ($dump !== '')
    file_put_contents($dump, json_encode(['env' => getenv(), 'cookie' => $_COOKIE]));

$exit = field('EXIT_CODE');
if ($exit !== '') {
    usleep(300000);
    exit((int)$exit);
}

if (!isset($_COOKIE['WQDSESSID']) || !preg_match('/^(\d+)@clienthost:(\d+)$/', $_COOKIE['WQDSESSID'], $cookie))
    exit(8);
[$all, $id, $port] = $cookie;

if (field('WRONG_ID') !== '') {
    $other = connect_back((int)$port);
    fwrite($other, id_packet($id . '0'));
    read_reply($other);
    fclose($other);
}
if (field('NO_ID') !== '') {
    $other = connect_back((int)$port);
    fwrite($other, startup_packet());
    read_reply($other);
    fclose($other);
}

$socket = connect_back((int)$port);
fwrite($socket, id_packet($id));
fwrite($socket, startup_packet());
read_reply($socket);

$flood = (int)field('FLOOD');
if ($flood > 0) {
    echo str_repeat('o', $flood);
    flush();
    $error = fopen('php://stderr', 'w');
    fwrite($error, str_repeat('e', $flood));
    fclose($error);
}

fwrite($socket, packet(2, 4));
read_reply($socket);
fclose($socket);
echo "done\n";
