# Greeting
import os
@cached
class Greeter(object):
    """Says
    hello."""
    def greet(self, name):
        return f"Hello, {name}" if name else None  # none
print(Greeter().greet('you'), 0x1F, 1.5e3)
