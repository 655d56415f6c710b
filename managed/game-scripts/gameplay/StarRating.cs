// The rating of a finish by its star count: the value is the number of stars.
public enum StarRating
{
    NoStars = 0,
    OneStar = 1,
    TwoStars = 2,
    ThreeStars = 3,
}
