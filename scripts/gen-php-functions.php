<?php
// Writes the PHP function data of the editor from the PHP that runs this script:
//   OUTDIR/phphints.dat      name=parameter list        (the parameter hint)
//   OUTDIR/phpdescr.dat      name=description           (hover hint, completion status bar)
//   OUTDIR/phpcompletion.lst item TAB display row       (the completion popup's list)
// Usage: php scripts/gen-php-functions.php OUTDIR
//
// Only the extensions below are read, so the output does not depend on what else is installed.
// Everything comes from reflection: the signature is built from the declared types and defaults,
// the description is the signature and the extension's name.

const EXTENSIONS = [
    'Core', 'standard', 'date', 'pcre', 'json', 'ctype', 'filter', 'hash', 'session', 'SPL',
    'mbstring', 'iconv', 'dom', 'SimpleXML', 'xml', 'libxml', 'curl', 'gd', 'intl', 'zip',
    'mysqli', 'PDO', 'openssl', 'zlib', 'fileinfo', 'tokenizer',
];

function fail(string $message): never
{
    fwrite(STDERR, "gen-php-functions: $message\n");
    exit(1);
}

// A type as declared, "mixed" where none is.
function typeText(?ReflectionType $type): string
{
    return $type === null ? 'mixed' : (string)$type;
}

// A string literal that stays on one line and holds no ",": the parameter hint splits its list
// at every ",", and one line is one entry of the data files.
function stringLiteral(string $value): string
{
    if (!preg_match('/[\x00-\x1f\x7f,]/', $value))
        return var_export($value, true);
    $out = '"';
    $length = strlen($value);
    for ($i = 0; $i < $length; ++$i) {
        $c = $value[$i];
        $code = ord($c);
        $out .= match (true) {
            $c === "\n" => '\n',
            $c === "\r" => '\r',
            $c === "\t" => '\t',
            $c === "\v" => '\v',
            $c === "\f" => '\f',
            $c === "\e" => '\e',
            $c === '\\' => '\\\\',
            $c === '"' => '\"',
            $c === '$' => '\$',
            $c === ',' || $code < 0x20 || $code === 0x7f => sprintf('\x%02x', $code),
            default => $c,
        };
    }
    return $out . '"';
}

// var_export on one line, strings written so that they hold no line break and no ",".
function valueText(mixed $value): string
{
    if (is_string($value))
        return stringLiteral($value);
    if (is_array($value)) {
        if ($value === [])
            return '[]';
        $parts = [];
        foreach ($value as $key => $item)
            $parts[] = valueText($key) . ' => ' . valueText($item);
        // No internal function of the listed extensions has such a default today; the separator
        // keeps the list at one parameter should one appear.
        return '[' . implode('; ', $parts) . ']';
    }
    $text = var_export($value, true);
    return preg_replace('/\s*\R\s*/', ' ', $text);
}

function parameterText(ReflectionParameter $p): string
{
    $text = typeText($p->getType()) . ' ';
    if ($p->isPassedByReference())
        $text .= '&';
    if ($p->isVariadic())
        $text .= '...';
    $text .= '$' . $p->getName();
    if ($p->isOptional() && !$p->isVariadic() && $p->isDefaultValueAvailable()) {
        try {
            $text .= ' = ' . valueText($p->getDefaultValue());
        } catch (Throwable $e) {
            // A default that cannot be evaluated here is shown as written.
            $text .= ' = ' . $p->getDefaultValueConstantName();
        }
    }
    return $text;
}

function returnText(ReflectionFunction $f): string
{
    if ($f->hasReturnType())
        return typeText($f->getReturnType());
    if ($f->hasTentativeReturnType())
        return typeText($f->getTentativeReturnType());
    return 'mixed';
}

if ($argc !== 2)
    fail('usage: php scripts/gen-php-functions.php OUTDIR');
$outDir = $argv[1];

$missing = array_values(array_filter(EXTENSIONS, fn($e) => !extension_loaded($e)));
if ($missing)
    fail('missing PHP extensions: ' . implode(', ', $missing));

$functions = []; // name => [signature, parameter list, extension, deprecated]
foreach (EXTENSIONS as $extension) {
    foreach (get_extension_funcs($extension) ?: [] as $name) {
        $f = new ReflectionFunction($name);
        $name = $f->getName();
        if (isset($functions[$name]))
            continue;
        $params = implode(', ', array_map('parameterText', $f->getParameters()));
        $functions[$name] = [
            'signature' => returnText($f) . ' ' . $name . '(' . $params . ')',
            'params' => $params,
            'extension' => $extension,
            'deprecated' => $f->isDeprecated(),
        ];
    }
}
ksort($functions, SORT_STRING);

$hints = '';
$descriptions = '';
$completion = '';
foreach ($functions as $name => $f) {
    $hints .= "$name={$f['params']}\n";
    $descriptions .= "$name={$f['signature']} — extension {$f['extension']}"
                     . ($f['deprecated'] ? ' (deprecated)' : '') . "\n";
    $completion .= "$name\t\\i0\\\\s1\\$name \\s0\\{$f['signature']}\n";
}
// The list ends with one empty item.
$completion .= "\t\n";

if (!is_dir($outDir) && !mkdir($outDir, 0777, true))
    fail("cannot create $outDir");
foreach (['phphints.dat' => $hints, 'phpdescr.dat' => $descriptions, 'phpcompletion.lst' => $completion] as $file => $text) {
    if (preg_match('/[\r]/', $text))
        fail("$file would hold a carriage return");
    if (file_put_contents("$outDir/$file", $text) === false)
        fail("cannot write $outDir/$file");
}
