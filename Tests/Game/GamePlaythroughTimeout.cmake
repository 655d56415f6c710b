# Included by CTest after the discovered tests of TestGame are defined: the
# full playthrough plays every level of the table twice, longer than a test
# of the bench usually takes, and gets a timeout for its length. It is a
# quarter of a minute on an idle machine, but beside sixteen other game tests
# and a busy process on every core it can take about five minutes; a step that
# never comes fails by itself after two minutes of game time, so the timeout
# only has to end a true hang.
set_tests_properties(GamePlaythroughTest.EveryLevelFromTheTitleToTheLevelSelect PROPERTIES TIMEOUT 900)
