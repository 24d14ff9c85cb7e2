"""Uses of the module a type checker must refuse: each line marked "error" is one."""

import clausemill

clausemill.scan(3)  # error
clausemill.pipe(["One."], what="words")  # error
clausemill.sentences("One.", abbreviations=3)  # error
count: int = clausemill.sentences("One.")  # error
clausemill.scan_columns("One.")["start"].upper()  # error
clausemill.iter_scan("One.", batch="many")  # error
