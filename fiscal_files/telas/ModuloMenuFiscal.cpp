/*
 * Runs the fiscal menu's exports and tells the operator how each register export ended.
 * GravarArquivoRegistrosPaf turns the context's closures into one set of operations, and
 * ExecutarExportacaoMenuFiscal chooses the path by the company's state and gathers the results in
 * one summary. That summary comes back through InformarResultado before the notification or the
 * rethrow, so the module has it to show on success and on failure. On the PAF path the blocks are
 * assembled before the file is written, both through the exporter that the context gives.
 * GravarArquivoZ keeps no summary and lets its failures pass to the caller.
 */
#include "fiscal_files/telas/ModuloMenuFiscal.h"

#include "fiscal_files/MontagemRegistrosPAF.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/messages/Control.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"

namespace Kestro::PDV::Fiscal {

using Aplicacao::TResumoProcessamento;
using Mensagens::TMensagemControl;

namespace {

// Calling an empty std::function throws, so this test is what lets a context come without a log.
void Registrar(const std::function<void(const QString&)>& log, const QString& linha) {
    if (log) log(linha);
}

// Spaces and case do not matter: " sc " matches. With no closure the answer is false and the
// export takes the PAF path.
bool SantaCatarina(const std::function<QString()>& uf) {
    return uf && uf().trimmed().compare(QLatin1String("SC"), Qt::CaseInsensitive) == 0;
}

void Mostrar(const QString& titulo, const TResumoProcessamento& r) {
    TMensagemControl::ShowResultado(titulo, r.Total, r.Sucessos, r.Avisos, r.Erros, r.Ocorrencias);
}

} // namespace

void ExecutarExportacaoMenuFiscal(const QList<int>& produtos, const TOperacoesExportacaoMenuFiscal& operacoes,
                                  const TNotificarArquivoPaf& notificar, const QDateTime& inicio,
                                  const QDateTime& fim) {
    TResumoProcessamento resumo;
    // Moved forward before each step of the PAF path so that the handler can name the one that
    // failed: a disk error while writing is reported as "Gravacao do arquivo PAF: " plus its
    // message.
    QString etapa = QStringLiteral("Preparacao dos registros");
    QString arquivo;
    const auto informar = [&] {
        if (operacoes.InformarResultado) operacoes.InformarResultado(resumo);
    };
    try {
        if (!SantaCatarina(operacoes.UFEmpresa)) {
            Registrar(operacoes.RegistrarLog, QStringLiteral("Iniciando geracao do arquivo..."));
            operacoes.MontarRegistrosPAF();
            const QDateTime agora = operacoes.Agora ? operacoes.Agora() : Kestro::Relogio::Agora();
            // An export at 14:05:09 on 2 March 2026 is named RegistrosPAFNFCe_20260302140509.TXT.
            // The writer receives this bare name, without the folder.
            arquivo = QStringLiteral("RegistrosPAFNFCe_%1.TXT").arg(agora.toString(QStringLiteral("yyyyMMddHHmmss")));
            etapa = QStringLiteral("Gravacao do arquivo PAF");
            Registrar(operacoes.RegistrarLog, QStringLiteral("gravando arquivo no disco: ") + arquivo);
            operacoes.GravarRegistrosPAF(arquivo);
            const QString pasta = operacoes.DiretorioArquivos ? operacoes.DiretorioArquivos() : QString();
            resumo.Incluir(Aplicacao::riSucesso, 1, QStringLiteral("Arquivo PAF gravado: ") + pasta + arquivo);
            // From here on the name includes the folder, which is what the complementary XML and
            // `notificar` receive. The two parts are simply joined, so the folder has to bring its
            // own separator.
            arquivo = pasta + arquivo;
            etapa = QStringLiteral("Gravacao do XML complementar");
            // A missing closure and a false result both count as a warning, and the export goes
            // on. An exception goes to the handler instead, and the summary then holds the success
            // of the PAF file next to the error.
            if (operacoes.GravarXMLComplementar && operacoes.GravarXMLComplementar(arquivo))
                resumo.Incluir(Aplicacao::riSucesso, 1, QStringLiteral("XML complementar gravado."));
            else
                resumo.Incluir(Aplicacao::riAviso, 1,
                               QStringLiteral("XML complementar nao gerado. Confira os arquivos exportados."));
        } else {
            if (!operacoes.ExportarSC) throw EInvalidOpException(QStringLiteral("Exportacao de SC nao configurada."));
            // `arquivo` is passed by reference and is still empty here; the exporter fills it with
            // the name used in the summary and in the notification.
            operacoes.ExportarSC(produtos, arquivo, inicio, fim);
            resumo.Incluir(Aplicacao::riSucesso, 1, QStringLiteral("Arquivo SC gravado: ") + arquivo);
        }
    } catch (const std::exception& e) {
        const QString mensagem = MensagemExcecao(e);
        resumo.Incluir(Aplicacao::riErro, 1, etapa + QStringLiteral(": ") + mensagem);
        // The summary is delivered before the rethrow because the caller has no other way to
        // receive it. The bare `throw` keeps the exception's type, on which the caller's handlers
        // depend.
        informar();
        Registrar(operacoes.RegistrarLog, QStringLiteral("Erro ao gerar registros do PAF-NFC-e: ") + mensagem);
        throw;
    }
    // Placed after the try block, so a failure in `notificar` is not added to a summary that was
    // already delivered.
    informar();
    if (notificar)
        notificar(arquivo);
    else
        Registrar(operacoes.RegistrarLog, QStringLiteral("Arquivo de registros SC gravado em: ") + arquivo);
}

// ---- the chosen products ----

void TProdutosEscolhidosPAF::Abrir() {
    // Opening a table that is already open also empties it. The change is announced as a model
    // reset, which makes attached views drop the indexes they held.
    beginResetModel();
    FLinhas.clear();
    FAberta = true;
    endResetModel();
}

void TProdutosEscolhidosPAF::Fechar() {
    beginResetModel();
    FLinhas.clear();
    FAberta = false;
    endResetModel();
}

void TProdutosEscolhidosPAF::Incluir(int produto, const QString& descricao) {
    // Only a closed table is opened here, since Abrir would discard the products already chosen.
    // The new row is announced before the append, as Qt requires: with 3 rows present it is row 3.
    // Repeated products are accepted, and the description is cut to 100 characters.
    if (!FAberta) Abrir();
    beginInsertRows({}, int(FLinhas.size()), int(FLinhas.size()));
    FLinhas.append({produto, descricao.left(100)});
    endInsertRows();
}

void TProdutosEscolhidosPAF::Remover(int linha) {
    // A position outside the list is ignored, which covers the -1 a view gives when no row is
    // current.
    if (linha < 0 || linha >= FLinhas.size()) return;
    beginRemoveRows({}, linha, linha);
    FLinhas.removeAt(linha);
    endRemoveRows();
}

QList<int> TProdutosEscolhidosPAF::Produtos() const {
    QList<int> r;
    if (!FAberta) return r;
    for (const TLinha& l : FLinhas)
        r << l.Produto;
    return r;
}

// In a flat table a valid parent is a cell, and cells have no children, hence 0 rows and 0 columns
// under one.
int TProdutosEscolhidosPAF::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(FLinhas.size()); }

int TProdutosEscolhidosPAF::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : 2; }

QVariant TProdutosEscolhidosPAF::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= FLinhas.size() || papel != Qt::DisplayRole) return {};
    const TLinha& l = FLinhas.at(indice.row());
    return indice.column() == 0 ? QVariant(l.Produto) : QVariant(l.Descricao);
}

QVariant TProdutosEscolhidosPAF::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole) return {};
    return secao == 0 ? QStringLiteral("ID") : QStringLiteral("Descrição do produto");
}

// ---- the module ----

TDtmMenuFiscal::TDtmMenuFiscal(QObject* dono, TContextoExportacaoMenuFiscal contexto)
    : QObject(dono), FContexto(std::move(contexto)), FProdutos(this) {}

// Asks the context again on each call instead of keeping the pointer, and turns a null one into an
// exception, so callers can use the reference without testing it. Exportador follows the same
// rule.
BancoDados::TConexao& TDtmMenuFiscal::Conexao() const {
    BancoDados::TConexao* c = FContexto.ConexaoDatasets ? FContexto.ConexaoDatasets() : nullptr;
    if (!c) throw EInvalidOpException(QStringLiteral("Banco de dados do PDV nao conectado."));
    return *c;
}

BancoDados::TRegistro TDtmMenuFiscal::Empresa() const {
    const std::optional<BancoDados::TRegistro> empresa =
        FContexto.AbrirEmpresa ? FContexto.AbrirEmpresa() : std::nullopt;
    if (!empresa) throw EInvalidOpException(QStringLiteral("Cadastre a empresa antes de gerar os arquivos fiscais."));
    return *empresa;
}

TExportadorPAFNFCe& TDtmMenuFiscal::Exportador() const {
    TExportadorPAFNFCe* e = FContexto.Exportador ? FContexto.Exportador() : nullptr;
    if (!e) throw EInvalidOpException(QStringLiteral("Exportacao do registro PAF-NFC-e nao configurada."));
    return *e;
}

void TDtmMenuFiscal::GravarArquivoRegistrosPaf(const QDate& dataInicial, const QDate& dataFinal,
                                               const TNotificarArquivoPaf& notificarArquivo) {
    // A copy taken before the export starts. The closures below hold references to it and to
    // `resultado`, which is valid because the export runs to its end inside this method.
    const QList<int> produtos = FProdutos.Produtos();
    TResumoProcessamento resultado;
    TOperacoesExportacaoMenuFiscal op;
    op.UFEmpresa = FContexto.UFEmpresa;
    op.DiretorioArquivos = FContexto.DiretorioArquivos;
    op.ExportarSC = FContexto.ExportarRegistrosSC;
    op.RegistrarLog = FContexto.RegistrarLog;
    op.GravarXMLComplementar = FContexto.GravarXMLComplementar;
    op.Agora = FContexto.Agora;
    // Runs only on the PAF path, so the company row, the table control and the exporter are
    // demanded only there.
    op.MontarRegistrosPAF = [this, &produtos, dataInicial, dataFinal] {
        const BancoDados::TRegistro empresa = Empresa();
        BancoDados::TConexao& conexao = Conexao();
        // This shared pointer keeps the control alive during the assembly, while the table check
        // below uses it by reference.
        const std::shared_ptr<const TControleInEx> controle = FContexto.Controle ? FContexto.Controle() : nullptr;
        if (!controle) throw EInvalidOpException(QStringLiteral("Controle das tabelas fiscais nao configurado."));
        MontarRegistrosPAFNFCe(
            conexao, empresa, produtos, FContexto.RegistrarLog,
            [&](const QString& tabela) { return controle->VerificarTabela(conexao, tabela); }, Exportador(),
            dataInicial, dataFinal);
    };
    op.GravarRegistrosPAF = [this](const QString& arquivo) { Exportador().GerarRegistros(arquivo); };
    op.InformarResultado = [&resultado](const TResumoProcessamento& r) { resultado = r; };
    try {
        // The two moments serve only the Santa Catarina exporter; the PAF path uses the dates
        // captured by the closure above. Both are the start of their day.
        ExecutarExportacaoMenuFiscal(produtos, op, notificarArquivo, dataInicial.startOfDay(), dataFinal.startOfDay());
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // With a total of 0 no summary arrived, and the exception's own message becomes the entry
        // to show.
        if (resultado.Total == 0) resultado.Incluir(Aplicacao::riErro, 1, MensagemExcecao(e));
        resultado.Validar();
        Mostrar(QStringLiteral("Exportacao fiscal interrompida"), resultado);
        // The failure was already shown, so it leaves as EAbort, which lets a caller end quietly
        // without a second message.
        throw EAbort(QString());
    }
    resultado.Validar();
    // The only warning an export can add is the complementary XML that was not written, and at
    // most once, so a count of 1 identifies that case.
    if (resultado.Avisos == 1)
        TMensagemControl::ShowPendencias(QStringLiteral("Exportacao fiscal - XML complementar"),
                                         {resultado.Ocorrencias});
    else
        Mostrar(QStringLiteral("Exportacao fiscal"), resultado);
}

void TDtmMenuFiscal::GravarArquivoZ(int mes, int ano, const QString& cpfCnpj, const QString& pathArquivo) {
    BancoDados::TConexao& conexao = Conexao();
    // A missing identification is not an error: a default one is used. The connection, the
    // exporter and the company are obligatory, and their helpers throw before the assembly is
    // entered.
    const TIdentificacaoAplicativo identificacao =
        FContexto.Identificacao ? FContexto.Identificacao() : TIdentificacaoAplicativo();
    MontarVendasIdentificadasPAF(mes, ano, cpfCnpj, Exportador(), identificacao, Empresa(), conexao, pathArquivo);
    if (FContexto.GravarXMLComplementar) (void)FContexto.GravarXMLComplementar(pathArquivo);
}

} // namespace Kestro::PDV::Fiscal
