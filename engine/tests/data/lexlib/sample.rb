# Greeting
=begin
Old notes
=end
module Shop
  class Greeter
    def greet(name)
      return nil if name.empty?
      if @loud
        puts "Hello, #{name}!"
      end
      [1, 2].each do |n| $count += n end
    end
  end
end
