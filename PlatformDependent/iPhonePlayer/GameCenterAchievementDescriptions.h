#pragma once

// The game's achievement descriptions for the scripts' social platform: the
// count ("ClearAchievementDescriptions"), each description as a
// GcAchievementDescriptionData record, then each picture
// ("SetAchievementDescriptionImage"); the load ends with a queued
// "TriggerAchievementDescriptionCallback" once every picture's load ended.
// Each load counts its own pictures.
void GameCenterLoadAchievementDescriptions();
