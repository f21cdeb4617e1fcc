# Greeting
proc greet {name} {
    global count
    set text "Hello, $name"
    incr count
    puts $text; return ${text}
}
greet World
