export { ReviewScreen, type ReviewScreenProps } from "./ReviewScreen";
export { nextToReview, stripFractions, stripTimes } from "./reviewState";
