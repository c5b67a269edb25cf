#include "payments/tef/RespostasTEF.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "foundation/core/ArquivoAtomico.h"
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
    }
}

int TKacTEFAPIRespostas::AdicionarRespostaTEF(const TKacTEFResp& resposta) {
    const QString rede = resposta.Rede.trimmed(), nsu = resposta.NSU.trimmed();
    if (!rede.isEmpty() && !nsu.isEmpty()) {
        const int achada = AcharTransacao(rede, nsu, resposta.Finalizacao);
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
    if (!arquivo.isEmpty() && QFile::exists(arquivo)) QFile::remove(arquivo);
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

void TKacTEFAPIRespostas::CarregarRespostasDoDiretorioTrabalho() {
    GarantirDiretorio();
    FLista.clear();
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
        FIdentificadorTransacao = r->DocumentoVinculado;
        FDataHoraIdentificador = r->DataHoraTransacaoLocal;
        FLista.push_back(std::move(r));
    }
}

int TKacTEFAPIRespostas::AcharTransacao(const QString& rede, const QString& nsu,
                                        const QString& codigoFinalizacao) const {
    const QString r = rede.trimmed();
    for (size_t i = 0; i < FLista.size(); ++i) {
        const TKacTEFResp& resp = *FLista[i];
        if (resp.Rede.trimmed().compare(r, Qt::CaseInsensitive) != 0 || resp.NSU != nsu) continue;
        if (!codigoFinalizacao.isEmpty() && resp.Finalizacao != codigoFinalizacao) continue;
        return static_cast<int>(i);
    }
    return -1;
}

void TKacTEFAPIRespostas::AtualizarTransacaoComTerceiraPerna(const QString& rede, const QString& nsu,
                                                             const QString& codigoFinalizacao) {
    const int i = AcharTransacao(rede, nsu, codigoFinalizacao);
    if (i >= 0) AtualizarTransacaoComTerceiraPerna(Items(i));
}

void TKacTEFAPIRespostas::AtualizarTransacaoComTerceiraPerna(TKacTEFResp& resposta) {
    resposta.SetCNFEnviado(true);
    GravarRespostaTEF(resposta);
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

} // namespace Kestro::PDV::TEF
