<!DOCTYPE html>
<html>
<head>
<style>
body { color: #333; }
</style>
<script>
function show(msg) { alert(msg); }
</script>
</head>
<body class="page">
<?php
/* Shop totals,
   in two lines */
global $config;
$title = 'Cart';
class Cart extends Base {
    public $items = [];
    private int $count = 0;
    function add($item) {
        $this->items[] = $item; // keep it
        if (count($this->items) > 10) { return false; }
        return true;
    }
}
$total = strlen("a $title");
?>
<p><?= $title ?></p>
<br>
</body>
</html>
