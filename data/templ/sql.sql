-- New SQL script

