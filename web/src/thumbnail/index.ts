export { Thumbnail, type ThumbnailProps } from "./Thumbnail";
export {
  THUMBNAIL_CACHE_LIMIT,
  createThumbnailLoader,
  defaultThumbnailTime,
  loadThumbnail,
  thumbnailKey,
} from "./thumbnailCache";
