export { Thumbnail, type ThumbnailProps } from "./Thumbnail";
export {
  THUMBNAIL_CACHE_LIMIT,
  createThumbnailLoader,
  defaultThumbnailTime,
  isStoppedForTime,
  loadThumbnail,
  thumbnailCallsAtOnce,
  thumbnailKey,
} from "./thumbnailCache";
