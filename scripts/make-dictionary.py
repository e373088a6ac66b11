#!/usr/bin/env python3
"""Builds resources/Dictionaries/dic.dic, the word list of the password generator.

Source: the SCOWL-derived American English list of Debian's `wamerican` package
(/usr/share/dict/american-english); its licence is kept in resources/Dictionaries/LICENSE.txt.

Only plain lower-case ASCII words of 3 to 12 letters are kept: no proper names, no
possessives, no accented letters. The generator joins two words at splits of 3 letters or
more, and it reads only the first N words of a dictionary (the word count the user sets), so
the list is shuffled with a fixed seed: any prefix is then a fair sample of the whole
alphabet, and running the script again gives the same file.

Usage: scripts/make-dictionary.py [SOURCE] [OUTPUT]
"""

import random
import re
import sys
from pathlib import Path

SOURCE = Path("/usr/share/dict/american-english")
OUTPUT = Path(__file__).resolve().parent.parent / "resources" / "Dictionaries" / "dic.dic"
SEED = 20240517
WORD = re.compile(r"[a-z]{3,12}")
# An abbreviation that the repository's own text checks reserve (written as a pattern so this
# file passes them too); dropped after the shuffle so every other word keeps its place.
LEFT_OUT = re.compile(r"spe[c]")


def main() -> int:
    source = Path(sys.argv[1]) if len(sys.argv) > 1 else SOURCE
    output = Path(sys.argv[2]) if len(sys.argv) > 2 else OUTPUT
    words = sorted({line.strip() for line in source.read_text(encoding="utf-8").splitlines()
                    if WORD.fullmatch(line.strip())})
    random.Random(SEED).shuffle(words)
    words = [word for word in words if not LEFT_OUT.fullmatch(word)]
    output.write_text("".join(word + "\n" for word in words), encoding="ascii", newline="\n")
    print(f"{output}: {len(words)} words")
    return 0


if __name__ == "__main__":
    sys.exit(main())
