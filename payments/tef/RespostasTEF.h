#pragma once
// The stored responses of one TEF component and their working folder: one
// file per response ("Kac_" + three digits + ".tef"), written whole through
// a temporary, flushed and renamed, so that a confirmation owed to the TEF
// library survives a crash or a power loss. The next initialisation loads
// every "Kac_*.tef" of the folder again (case-sensitive). Main thread only.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "payments/tef/RespostaTEF.h"

namespace Kestro::PDV::TEF {

// "Kac_999.tef": the safety copy of an approved transaction during its dialogue.
inline constexpr int IndiceBackupTransacao = 999;
// "Kac_" + at least three digits + ".tef".
QString NomeArquivoResposta(int indice);
// The program's working folder of the commercial TEF: "TEF/COMERCIAL/" beside the executable.
QString DiretorioRespostasTEFComercial();

class TKacTEFAPIRespostas {
public:
    // diretorioTrabalho gets a trailing "/".
    TKacTEFAPIRespostas(TKacTEFRespClass classe, const QString& diretorioTrabalho, bool gravarRespostas,
                        bool limparRespostasPorTransacao);

    // Empties the list and the identifier; the files stay.
    void Clear();
    // Copies of the source's responses (not written), its identifier and moment.
    void Assign(const TKacTEFAPIRespostas& origem);
    int Count() const { return static_cast<int>(FLista.size()); }
    TKacTEFResp& Items(int indice) { return *FLista.at(static_cast<size_t>(indice)); }
    const TKacTEFResp& Items(int indice) const { return *FLista.at(static_cast<size_t>(indice)); }
    // The index of that very object in the list, -1 when it is not stored.
    int IndiceDe(const TKacTEFResp& resposta) const;

    // A response with a network and an NSU that is already stored for its
    // own document gives its index and adds nothing; otherwise a copy is
    // appended (and written when responses are stored). A new response never
    // takes another stored response's file: it gets the first free name from
    // its index on.
    int AdicionarRespostaTEF(const TKacTEFResp& resposta);
    // Writes every stored response that must be confirmed or has receipt lines.
    void SalvarRespostasTEF();
    // Removes every response, deleting its file, then clears the identifier.
    void LimparRespostasTEF();
    void ApagarRespostaTEF(int indice);
    void ApagarRespostaTEF(const TKacTEFResp& resposta);
    // Rewrites the response's content to its file, when it has one.
    void GravarRespostaTEF(int indice);
    void GravarRespostaTEF(TKacTEFResp& resposta);
    // Clears the list and loads every "Kac_*.tef" of the folder in name order;
    // the identifier and its moment become those of the last file. A safety
    // copy ("899-110" 999) of a transaction another file holds (same
    // document, moment and field 133), or the same copy twice, is not
    // loaded: its file is left for CopiasDescartadas.
    void CarregarRespostasDoDiretorioTrabalho();
    // The files the last load left out, in name order.
    const QStringList& CopiasDescartadas() const { return FCopiasDescartadas; }
    // The first stored response with that network (trimmed, any case), that
    // NSU exactly, when given that finalisation code, and that document
    // (DocumentoVinculado) exactly; -1 when none. A host NSU repeats across
    // days and hosts: only the document tells one attempt from another.
    int AcharTransacao(const QString& rede, const QString& nsu, const QString& codigoFinalizacao,
                       const QString& documento) const;
    // Marks the response as having its confirmation sent and rewrites its file.
    void AtualizarTransacaoComTerceiraPerna(const QString& rede, const QString& nsu, const QString& codigoFinalizacao,
                                            const QString& documento);
    void AtualizarTransacaoComTerceiraPerna(TKacTEFResp& resposta);

    const QString& IdentificadorTransacao() const { return FIdentificadorTransacao; }
    // Trimmed; the same value changes nothing. A new one clears the stored
    // responses when asked to; an empty one becomes the moment "YYYYMMDDHHNNSS".
    void SetIdentificadorTransacao(const QString& identificador);
    const QDateTime& DataHoraIdentificador() const { return FDataHoraIdentificador; }
    const QString& DiretorioTrabalho() const { return FDiretorioTrabalho; }
    bool GravarRespostas() const { return FGravarRespostas; }
    bool LimparRespostasPorTransacao() const { return FLimparRespostasPorTransacao; }
    const TKacTEFRespClass& TEFRespClass() const { return FTEFRespClass; }

    // Creates the folder (and its parents) when missing; EKacTEFAPIErro
    // "Diretorio %s não existe" when it still does not exist.
    void GarantirDiretorio() const;
    // A file name for the response at `indice` that no other stored response
    // uses and no file occupies (the response's own file is kept).
    QString ArquivoLivre(int indice, const TKacTEFResp* dono) const;

private:
    void GravarIndice(int indice, bool sobrescrever);
    bool ArquivoDeOutra(const QString& arquivo, const TKacTEFResp* dono) const;

    std::vector<std::unique_ptr<TKacTEFResp>> FLista;
    QStringList FCopiasDescartadas;
    QString FDiretorioTrabalho;
    TKacTEFRespClass FTEFRespClass;
    QString FIdentificadorTransacao;
    QDateTime FDataHoraIdentificador;
    bool FGravarRespostas = true;
    bool FLimparRespostasPorTransacao = true;
};

// Writes the response's content to its ArqBackup through a temporary file,
// flushed and renamed (Kestro::EArquivo when it cannot).
void GravarConteudoResposta(const TKacTEFResp& resposta);

// What ArquivarRespostasConfirmadas moved, and where to.
struct TArquivamentoRespostasTEF {
    int Movidas = 0;
    QString Pasta; // the archive beside the working folder
};
// Keeps the working folder that every start reads bounded: each response
// file whose confirmation was sent (899-001 "S") and whose request (899-106,
// else the file's time) is more than `dias` days old moves, by rename, to
// the dated archive beside the folder, "<folder>_ARQUIVO/yyyyMM/", as
// "yyyyMMddHHmmss_<document>_<name>". Nothing owed to the library or recent
// moves; a file that cannot move stays where it is. `dias` below 1 moves
// nothing.
TArquivamentoRespostasTEF ArquivarRespostasConfirmadas(const QString& diretorioTrabalho, int dias);

} // namespace Kestro::PDV::TEF
