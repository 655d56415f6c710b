# Included by CTest after the discovered tests of TestGame are defined: the
# full playthrough plays every level of the table twice, longer than a test
# of the bench usually takes, and gets a timeout for its length.
set_tests_properties(GamePlaythroughTest.EveryLevelFromTheTitleToTheLevelSelect PROPERTIES TIMEOUT 300)
