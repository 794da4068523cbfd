export { VocabularyDialog } from "./VocabularyDialog";
export { addKeyword, removeKeyword } from "./editKeywords";
