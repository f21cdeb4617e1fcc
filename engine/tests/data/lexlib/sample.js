/* Greetings
   for all */
function greet(name) {
  var text = "Hello, " + name; // say it
  if (text.length > 0) {
    return text;
  }
  return null;
}
var f = function () { return 'anon'; };
greet(`you`);
