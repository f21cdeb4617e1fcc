<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>New page</title>
</head>
<body>
<?php

?>
</body>
</html>
