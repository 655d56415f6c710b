// Fixed texts that components and the game's data must agree on. Changing one
// changes what stored data, scenes and the receivers of a message expect:
// they stay as they are for the life of the game.
public static class GameTexts
{
    // The messages the touch router broadcasts to touched objects and their
    // children (TouchRouter); components that react to fingers implement
    // methods of these names, without arguments.
    // A touch began on the object.
    public const string PressMessage = "OnFingerPress";
    // A touch moves or rests on the object.
    public const string HoldMessage = "OnFingerHold";
    // A touch ended or was cancelled on the object.
    public const string EndMessage = "OnFingerEnd";
    // The object was touched last frame and is not now.
    public const string ExitMessage = "OnFingerExit";
    // The finger that pressed the object was lifted, wherever it is now.
    public const string ReleaseMessage = "OnFingerRelease";

    // Broadcast to a force well's object and its children, without argument
    // or required receiver, while a body in its range is handed to it with
    // notification (WellReceiver) and while the aim line's predicted path lies
    // inside it.
    public const string WellContactMessage = "OnWellContact";

    // Sent to the aim line's object with the previewed body prefab (an engine
    // object: a body's component or game object) whenever another body is
    // previewed; the line-style selector there answers with a method of this
    // name that takes it.
    public const string BodyTypeMessage = "OnBodyTypeChanged";
    // Sent to the aim line's object with a LineStyle: the aim line takes it
    // (AimLine.SetLineStyle).
    public const string LineStyleMessage = "SetLineStyle";

    // Broadcast to a body and its children with a Collector as argument, no
    // receiver required: each Collector there gives its items to that one
    // (Collector.GiveItemsTo). The goal sends it at a capture; launch pads
    // and hit targets send it too.
    public const string GiveItemsMessage = "GiveItemsTo";
    // The same with Collector.TakeItemsFrom: each Collector there takes the
    // argument's items (launch pads at a throw, hit targets after a hit).
    public const string TakeItemsMessage = "TakeItemsFrom";
    // Broadcast to a body and its children, without argument or required
    // receiver, when a capture zone has locked it (CaptureZone).
    public const string CapturedMessage = "OnBodyCaptured";

    // LaunchedBody.SuppressEvent's name: the end of a body that receives it
    // is not a lost body. The body catcher broadcasts it, with a receiver
    // required, to the body it catches (argument: the catcher's object),
    // and without one to the launcher's body it replaces; the timed spawner
    // sends it too.
    public const string SuppressEventMessage = "SuppressEvent";

    // Sent to an object, without argument, to weaken its fragile joints
    // (FragileJoint.Weaken): the next load breaks them.
    public const string WeakenJointMessage = "Weaken";
    // Sent to an object, without argument, to let its held kinematic bodies
    // fall (KinematicRelease.Release).
    public const string ReleaseBodyMessage = "Release";

    // Tags of the game's data (the tag manager of "mainData").
    // Force wells that bend the aim line's prediction.
    public const string WellTag = "Well";
    // Thrown bodies: pads and catchers react to objects with this tag.
    public const string BodyTag = "Body";
    // Placement tags of the prefab placer (PrefabPlacer): a copy tagged with
    // one of the three tall tags stands 1.5 units above the point it is
    // placed at, one tagged low 0.5 units (their pivots sit at their centres).
    public const string TallPlacementTagA = "Column";
    public const string TallPlacementTagB = "Tower";
    public const string TallPlacementTagC = "Wall";
    public const string LowPlacementTag = "Block";

    // Virtual buttons: the input manager's axes of the game's data.
    // Taps: mouse button 0, which the first touch drives.
    public const string FireButton = "Fire";
    // Fast forward of the camera rig and the fast-forward control.
    public const string FastButton = "Fast";
    // The step-lock toggle.
    public const string LockButton = "Lock";

    // The click message of a button's press relay: button components answer
    // a tap with a method of this name, without arguments.
    public const string ClickMessage = "OnPressClick";
    // The press relay's down message (a press began on the button) and its
    // cancel message (the finger slid off without a click), broadcast like
    // the click message, without arguments or required receiver.
    public const string PressDownMessage = "OnPressDown";
    public const string PressCancelMessage = "OnPressCancel";
    // The switch-back step of the press feedback (PressHighlight, PressLook,
    // UnscaledAnimationPlayer), which their delayed calls find by name.
    public const string RevertMessage = "Revert";

    // Material properties the effect components animate, which the effect
    // materials' shader of the game's data declares and uses ("Game/Effect
    // Sprite": texture × tint × main colour, alpha-tested against the
    // value). The texture whose offset and scale the flipbook and the
    // scroller move (TextureFlipbook, TextureScroller).
    public const string EffectTextureProperty = "_MainTex";
    // The float the value drivers write (MaterialValueRamp,
    // MaterialValueEnvelope, MaterialValueOscillator): the alpha-test
    // threshold, so a falling value uncovers the sprite.
    public const string EffectValueProperty = "_Cutoff";
    // The tint colour TintFader fades (doubled by the shader: grey 0.5 shows
    // the texture as it is).
    public const string EffectTintProperty = "_TintColor";

    // Player-preference keys that several components read or write.
    // Best stars of a level (an integer, 1 to 3, signed): the level's scene
    // name followed by this suffix. ScoreBook writes it; the level select
    // reads it.
    public const string BestStarsSuffix = "_stars";
    // The table index of the level the continue button starts (an integer,
    // plain): LevelStats writes it on a finish, ContinueButton reads it.
    public const string ContinueLevelKey = "ContinueLevel";

    // The three scenes every level loads additively when it starts
    // (LevelBootstrap), in loading order: the in-level bar, the pause menu and
    // the results screen. The game's data holds them as scenes of these names.
    public const string LevelBarScene = "LevelBar";
    public const string PauseMenuScene = "PauseMenu";
    public const string ResultsScene = "Results";

    // The scene the level select starts for table index 1 instead of that
    // entry's own scene (LevelButton.Press).
    public const string SecondSlotScene = "LevelIntro";

    // The loading overlay's scene (LoadingOverlay), added to the running
    // level when a level change is requested and no overlay is there.
    public const string LoadingOverlayScene = "LoadingOverlay";

    // Sent to the in-level bar's body-type selector with a float, no receiver
    // required (HudBar.SendToSelector): the selector answers with a method
    // of this name taking the float.
    public const string SelectorMessage = "OnSelectorValue";

    // Keys of the text table (TextTable) that the results screen's status
    // line looks up: a new best, the rank the total would have on the
    // leaderboard, and both. The two rank texts hold the rank as the format
    // placeholder {0}.
    public const string NewBestKey = "NewBest";
    public const string RankKey = "Rank";
    public const string NewBestRankKey = "NewBestRank";

    // Scene names of the 26 levels, in level order (the level table of
    // GameState and the build settings of the game's data).
    public const string Level01 = "Level01";
    public const string Level02 = "Level02";
    public const string Level03 = "Level03";
    public const string Level04 = "Level04";
    public const string Level05 = "Level05";
    public const string Level06 = "Level06";
    public const string Level07 = "Level07";
    public const string Level08 = "Level08";
    public const string Level09 = "Level09";
    public const string Level10 = "Level10";
    public const string Level11 = "Level11";
    public const string Level12 = "Level12";
    public const string Level13 = "Level13";
    public const string Level14 = "Level14";
    public const string Level15 = "Level15";
    public const string Level16 = "Level16";
    public const string Level17 = "Level17";
    public const string Level18 = "Level18";
    public const string Level19 = "Level19";
    public const string Level20 = "Level20";
    public const string Level21 = "Level21";
    public const string Level22 = "Level22";
    public const string Level23 = "Level23";
    public const string Level24 = "Level24";
    public const string Level25 = "Level25";
    public const string Level26 = "Level26";
}
