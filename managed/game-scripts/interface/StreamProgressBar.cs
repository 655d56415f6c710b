using OrvexEngine;

// A marker between startPosition and endPosition for the weighted streaming
// progress of the levels (weight i for build index i, a sum of 100 meaning
// all there); at 100 the ready object shows and the waiting object hides.
public class StreamProgressBar : MonoBehaviour
{
    public string levelToLoad;
    public float[] levelWeights;
    public GameObject readyObject;
    public GameObject waitingObject;
    public Vector3 startPosition;
    public Vector3 endPosition;

    // The weighted progress, 0 to 100.
    public float Progress()
    {
        float progress = 0.0f;
        if (levelWeights != null)
            for (int i = 0; i < levelWeights.Length; i++)
                progress += Application.GetStreamProgressForLevel(i) * levelWeights[i];
        return ScalarMath.Minimum(progress, 100.0f);
    }

    void Update()
    {
        float p = Progress();
        transform.Position = Vector3.Blend(startPosition, endPosition, p / 100.0f);
        if (p >= 100.0f)
        {
            if (readyObject)
                readyObject.SetActiveRecursively(true);
            if (waitingObject)
                waitingObject.SetActiveRecursively(false);
        }
    }

    public void Continue()
    {
        if (!Application.isWebPlayer)
            Application.LoadLevelNow(levelToLoad);
    }
}
