using System.Globalization;
using OrvexEngine;

public partial class PlayLog
{
    // Endless: waits FirstPlayTimeWait seconds of game time, sends the first
    // play-time event, then one more every NextPlayTimeWait seconds, each
    // forced through Send. Counts go on the log's playTimeEvents, so two
    // routines interleave theirs. It ends only with its host.
    public sealed class PlayTimeRoutine : ServiceRoutine
    {
        readonly PlayLog log;

        public PlayTimeRoutine(PlayLog log)
        {
            this.log = log;
        }

        public override bool MoveNext()
        {
            switch (state)
            {
                case 0:
                    current = new WaitForSeconds(FirstPlayTimeWait);
                    state = 1;
                    return true;
                case 1:
                case 2:
                    log.playTimeEvents += 1;
                    string prefix = state == 1 ? FirstPlayTimePrefix : NextPlayTimePrefix;
                    log.Send(prefix + log.playTimeEvents.ToString(CultureInfo.InvariantCulture), true);
                    current = new WaitForSeconds(NextPlayTimeWait);
                    state = 2;
                    return true;
                default:
                    return false;
            }
        }
    }
}
