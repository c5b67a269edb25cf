#include "payments/tef/RespostasTEF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::TEF {

QString NomeArquivoResposta(int indice) { return QStringLiteral("Kac_%1.tef").arg(indice, 3, 10, QLatin1Char('0')); }

QString DiretorioRespostasTEFComercial() {
    return Infraestrutura::DiretoriosAplicativoPDV().TEF + QStringLiteral("/COMERCIAL/");
}

void GravarConteudoResposta(const TKacTEFResp& resposta) {
    Kestro::GravarArquivoAtomico(resposta.ArqBackup(), resposta.Conteudo.ParaBytes());
}

TKacTEFAPIRespostas::TKacTEFAPIRespostas(TKacTEFRespClass classe, const QString& diretorioTrabalho,
                                         bool gravarRespostas, bool limparRespostasPorTransacao)
    : FDiretorioTrabalho(diretorioTrabalho.isEmpty() ? QString() : Infraestrutura::ComBarraFinal(diretorioTrabalho)),
      FTEFRespClass(std::move(classe)), FGravarRespostas(gravarRespostas),
      FLimparRespostasPorTransacao(limparRespostasPorTransacao) {
    if (!FTEFRespClass) FTEFRespClass = [] { return std::make_unique<TKacTEFResp>(); };
}

void TKacTEFAPIRespostas::Clear() {
    FLista.clear();
    FIdentificadorTransacao.clear();
    FDataHoraIdentificador = {};
}

void TKacTEFAPIRespostas::Assign(const TKacTEFAPIRespostas& origem) {
    if (&origem == this) return;
    FLista.clear();
    for (const auto& r : origem.FLista) {
        auto copia = FTEFRespClass();
        copia->Assign(*r);
        FLista.push_back(std::move(copia));
    }
    FIdentificadorTransacao = origem.FIdentificadorTransacao;
    FDataHoraIdentificador = origem.FDataHoraIdentificador;
}

int TKacTEFAPIRespostas::IndiceDe(const TKacTEFResp& resposta) const {
    for (size_t i = 0; i < FLista.size(); ++i)
        if (FLista[i].get() == &resposta) return static_cast<int>(i);
    return -1;
}

void TKacTEFAPIRespostas::GarantirDiretorio() const {
    if (!FDiretorioTrabalho.isEmpty()) QDir().mkpath(FDiretorioTrabalho);
    if (FDiretorioTrabalho.isEmpty() || !QDir(FDiretorioTrabalho).exists())
        throw EKacTEFAPIErro(QStringLiteral("Diretorio %1 não existe").arg(FDiretorioTrabalho));
}

bool TKacTEFAPIRespostas::ArquivoDeOutra(const QString& arquivo, const TKacTEFResp* dono) const {
    return std::any_of(FLista.begin(), FLista.end(), [&](const auto& r) {
        return r.get() != dono && !r->ArqBackup().isEmpty() &&
               QDir::cleanPath(r->ArqBackup()) == QDir::cleanPath(arquivo);
    });
}

QString TKacTEFAPIRespostas::ArquivoLivre(int indice, const TKacTEFResp* dono) const {
    for (int k = std::max(indice, 0);; ++k) {
        if (k == IndiceBackupTransacao) continue;
        const QString candidato = FDiretorioTrabalho + NomeArquivoResposta(k);
        if (!ArquivoDeOutra(candidato, dono) && !QFile::exists(candidato)) return candidato;
    }
}

void TKacTEFAPIRespostas::GravarIndice(int indice, bool sobrescrever) {
    TKacTEFResp& r = Items(indice);
    if (!r.Confirmar && r.QtdLinhasComprovante <= 0) return;
    GarantirDiretorio();
    QString arquivo = r.ArqBackup();
    if (arquivo.isEmpty() || ArquivoDeOutra(arquivo, &r)) arquivo = ArquivoLivre(indice, &r);
    if (sobrescrever || !QFile::exists(arquivo)) {
        r.SetArqBackup(arquivo);
        GravarConteudoResposta(r);
        PontoFalha("tef.resposta.gravada");
    }
}

int TKacTEFAPIRespostas::AdicionarRespostaTEF(const TKacTEFResp& resposta) {
    const QString rede = resposta.Rede.trimmed(), nsu = resposta.NSU.trimmed();
    if (!rede.isEmpty() && !nsu.isEmpty()) {
        const int achada = AcharTransacao(rede, nsu, resposta.Finalizacao, resposta.DocumentoVinculado);
        if (achada >= 0) return achada;
    }
    auto copia = FTEFRespClass();
    copia->Assign(resposta);
    FLista.push_back(std::move(copia));
    const int indice = Count() - 1;
    if (FGravarRespostas) GravarIndice(indice, true);
    return indice;
}

void TKacTEFAPIRespostas::SalvarRespostasTEF() {
    for (int i = 0; i < Count(); ++i)
        GravarIndice(i, true);
}

void TKacTEFAPIRespostas::ApagarRespostaTEF(int indice) {
    if (indice < 0 || indice >= Count()) return;
    const QString arquivo = Items(indice).ArqBackup();
    if (!arquivo.isEmpty() && QFile::exists(arquivo)) {
        QFile::remove(arquivo);
        PontoFalha("tef.resposta.removida");
    }
    FLista.erase(FLista.begin() + indice);
}

void TKacTEFAPIRespostas::ApagarRespostaTEF(const TKacTEFResp& resposta) { ApagarRespostaTEF(IndiceDe(resposta)); }

void TKacTEFAPIRespostas::LimparRespostasTEF() {
    while (Count() > 0)
        ApagarRespostaTEF(Count() - 1);
    FIdentificadorTransacao.clear();
    FDataHoraIdentificador = {};
}

void TKacTEFAPIRespostas::GravarRespostaTEF(int indice) {
    if (indice >= 0 && indice < Count()) GravarRespostaTEF(Items(indice));
}

void TKacTEFAPIRespostas::GravarRespostaTEF(TKacTEFResp& resposta) {
    if (resposta.ArqBackup().isEmpty()) return;
    GravarConteudoResposta(resposta);
}

namespace {

bool CopiaDeSeguranca(const TKacTEFResp& r) {
    return r.LeInformacao(Interno::Campo, Interno::Funcao).AsString().trimmed() ==
           QString::number(IndiceBackupTransacao);
}

// A transaction's identity in its files: the request's document and moment and SiTef's NSU.
QString Identidade(const TKacTEFResp& r) {
    const QString documento = r.LeInformacao(Interno::Campo, Interno::DocumentoVinculado).AsString().trimmed();
    const QString momento = r.LeInformacao(Interno::Campo, Interno::Momento).AsString().trimmed();
    if (documento.isEmpty() || momento.isEmpty()) return {};
    return documento + u'|' + momento + u'|' + r.LeInformacao(133).AsString().trimmed();
}

} // namespace

void TKacTEFAPIRespostas::CarregarRespostasDoDiretorioTrabalho() {
    GarantirDiretorio();
    FLista.clear();
    FCopiasDescartadas.clear();
    FIdentificadorTransacao.clear();
    FDataHoraIdentificador = {};
    static const QRegularExpression nome(QStringLiteral("^Kac_.*\\.tef$"));
    QStringList arquivos = QDir(FDiretorioTrabalho).entryList(QDir::Files | QDir::Hidden);
    arquivos.erase(
        std::remove_if(arquivos.begin(), arquivos.end(), [](const QString& a) { return !nome.match(a).hasMatch(); }),
        arquivos.end());
    std::sort(arquivos.begin(), arquivos.end());
    for (const QString& a : arquivos) {
        auto r = FTEFRespClass();
        const QString caminho = FDiretorioTrabalho + a;
        r->LeArquivo(caminho);
        r->SetArqBackup(caminho);
        FLista.push_back(std::move(r));
    }
    // A response is stored before its safety copy goes, so that an approval
    // survives a crash in between; the copy left then is the same
    // transaction (same document, moment and NSU), not a second answer. So
    // is a copy kept twice when a crash came while it was moved aside.
    std::vector<bool> descartar(FLista.size(), false);
    for (size_t i = 0; i < FLista.size(); ++i) {
        const TKacTEFResp& copia = *FLista[i];
        const QString identidade = Identidade(copia);
        if (!CopiaDeSeguranca(copia) || identidade.isEmpty()) continue;
        for (size_t j = 0; j < FLista.size() && !descartar[i]; ++j) {
            if (j == i || descartar[j] || Identidade(*FLista[j]) != identidade) continue;
            descartar[i] = !CopiaDeSeguranca(*FLista[j]) ||
                           (j < i && FLista[j]->Conteudo.ParaBytes() == copia.Conteudo.ParaBytes());
        }
    }
    for (size_t i = FLista.size(); i-- > 0;) {
        if (!descartar[i]) continue;
        FCopiasDescartadas.prepend(FLista[i]->ArqBackup());
        FLista.erase(FLista.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!FLista.empty()) {
        FIdentificadorTransacao = FLista.back()->DocumentoVinculado;
        FDataHoraIdentificador = FLista.back()->DataHoraTransacaoLocal;
    }
}

int TKacTEFAPIRespostas::AcharTransacao(const QString& rede, const QString& nsu, const QString& codigoFinalizacao,
                                        const QString& documento) const {
    const QString r = rede.trimmed();
    for (size_t i = 0; i < FLista.size(); ++i) {
        const TKacTEFResp& resp = *FLista[i];
        if (resp.Rede.trimmed().compare(r, Qt::CaseInsensitive) != 0 || resp.NSU != nsu) continue;
        if (!codigoFinalizacao.isEmpty() && resp.Finalizacao != codigoFinalizacao) continue;
        if (resp.DocumentoVinculado != documento) continue;
        return static_cast<int>(i);
    }
    return -1;
}

void TKacTEFAPIRespostas::AtualizarTransacaoComTerceiraPerna(const QString& rede, const QString& nsu,
                                                             const QString& codigoFinalizacao,
                                                             const QString& documento) {
    const int i = AcharTransacao(rede, nsu, codigoFinalizacao, documento);
    if (i >= 0) AtualizarTransacaoComTerceiraPerna(Items(i));
}

void TKacTEFAPIRespostas::AtualizarTransacaoComTerceiraPerna(TKacTEFResp& resposta) {
    resposta.SetCNFEnviado(true);
    GravarRespostaTEF(resposta);
    PontoFalha("tef.resposta.marcada");
}

void TKacTEFAPIRespostas::SetIdentificadorTransacao(const QString& identificador) {
    QString t = identificador.trimmed();
    if (t == FIdentificadorTransacao) return;
    if (FLimparRespostasPorTransacao) LimparRespostasTEF();
    const QDateTime agora = QDateTime::currentDateTime();
    if (t.isEmpty()) t = agora.toString(QStringLiteral("yyyyMMddHHmmss"));
    FIdentificadorTransacao = t;
    FDataHoraIdentificador = agora;
}

TArquivamentoRespostasTEF ArquivarRespostasConfirmadas(const QString& diretorioTrabalho, int dias) {
    TArquivamentoRespostasTEF r;
    const QString pasta = QDir::cleanPath(diretorioTrabalho);
    r.Pasta = pasta + QStringLiteral("_ARQUIVO");
    if (dias < 1 || pasta.isEmpty() || !QDir(pasta).exists()) return r;
    const QDateTime limite = QDateTime::currentDateTime().addDays(-dias);
    static const QRegularExpression nome(QStringLiteral("^Kac_.*\\.tef$"));
    for (const QFileInfo& arquivo : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!nome.match(arquivo.fileName()).hasMatch() || arquivo.lastModified() > limite) continue;
        TKacTEFResp resposta;
        resposta.LeArquivo(arquivo.absoluteFilePath());
        if (!resposta.CNFEnviado()) continue;
        QDateTime momento = resposta.LeInformacao(Interno::Campo, Interno::Momento).AsTimeStamp();
        if (!momento.isValid()) momento = arquivo.lastModified();
        if (momento > limite) continue;
        const QString mes = r.Pasta + u'/' + momento.toString(QStringLiteral("yyyyMM"));
        if (!QDir().mkpath(mes)) continue;
        const QString documento =
            resposta.LeInformacao(Interno::Campo, Interno::DocumentoVinculado).AsString().trimmed();
        const QString destino = mes + u'/' + momento.toString(QStringLiteral("yyyyMMddHHmmss")) + u'_' + documento +
                                u'_' + arquivo.fileName();
        if (QFile::exists(destino) || !QFile::rename(arquivo.absoluteFilePath(), destino)) continue;
        PontoFalha("tef.resposta.arquivada");
        ++r.Movidas;
    }
    return r;
}

} // namespace Kestro::PDV::TEF
